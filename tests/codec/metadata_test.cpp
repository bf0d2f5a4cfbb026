// The details a shrunk picture keeps: the reader of a source's Exif block
// against hostile blocks, the writer's block read back, the rules, the
// formats' wrappers, and a JPEG copied with its details replaced.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/codec/metadata/exif_writer.h"
#include "core/codec/metadata/jpeg_copy.h"
#include "core/codec/metadata/photo_details.h"
#include "native/temp_folder.h"
#include "support/images.h"

using namespace pixcinch;
using namespace pixcinch::codec;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A big-endian TIFF structure as a camera writes one: IFD0 (Make, Model,
// the Exif and GPS pointers), the Exif IFD (the date), the GPS IFD (the
// position). Each field's offset is known, so a test can break one.
struct CameraBlock {
    Bytes bytes;
    std::size_t makeEntry = 0, exifPointer = 0, gpsPointer = 0, ifd0Count = 0, latitude = 0,
                dateValue = 0;
    std::uint32_t ifd0 = 8, exifIfd = 0, gpsIfd = 0;

    void U16(std::uint32_t v) {
        bytes.push_back(std::uint8_t(v >> 8));
        bytes.push_back(std::uint8_t(v));
    }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        U16(tag);
        U16(type);
        U32(count);
        U32(value);
    }
    void Text(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
    }

    CameraBlock() {
        bytes = {'M', 'M', 0, 42};
        U32(ifd0);
        // IFD0: 4 entries at 8, data after the next-IFD word at 8 + 2 + 48 + 4 = 62.
        ifd0Count = bytes.size();
        U16(4);
        makeEntry = bytes.size();
        Entry(0x010F, 2, 8, 62);  // "PixTest"
        Entry(0x0110, 2, 8, 70);  // "Model 7"
        exifPointer = bytes.size() + 8;
        Entry(0x8769, 4, 1, 0);
        gpsPointer = bytes.size() + 8;
        Entry(0x8825, 4, 1, 0);
        U32(0);
        Text("PixTest");
        Text("Model 7");
        exifIfd = std::uint32_t(bytes.size());  // 78
        Put32(exifPointer, exifIfd);
        U16(2);
        Entry(0x9003, 2, 20, exifIfd + 2 + 24 + 4);
        Entry(0x9011, 2, 7, exifIfd + 2 + 24 + 4 + 20);
        U32(0);
        dateValue = bytes.size();
        Text("2024:06:01 14:03:59");
        Text("+02:00");
        bytes.push_back(0);  // word boundary
        gpsIfd = std::uint32_t(bytes.size());
        Put32(gpsPointer, gpsIfd);
        U16(4);
        const std::uint32_t data = gpsIfd + 2 + 48 + 4;
        Entry(0x0001, 2, 2, 'N' << 24);
        latitude = bytes.size();
        Entry(0x0002, 5, 3, data);
        Entry(0x0003, 2, 2, 'W' << 24);
        Entry(0x0004, 5, 3, data + 24);
        U32(0);
        for (std::uint32_t v : {48u, 1u, 51u, 1u, 2400u, 100u, 2u, 1u, 21u, 1u, 300u, 100u})
            U32(v);
    }
};

PhotoDetails Read(const Bytes& tiff) {
    return ReadPhotoDetails(tiff);
}

PhotoDetails Everything() {
    PhotoDetails details;
    details.dateTaken = "2024:06:01 14:03:59";
    details.dateOffset = "+02:00";
    details.make = "PixTest";
    details.model = "Model 7";
    GpsPosition position;
    position.latitudeRef = 'N';
    position.latitude = {{{48, 1}, {51, 1}, {2400, 100}}};
    position.longitudeRef = 'W';
    position.longitude = {{{2, 1}, {21, 1}, {300, 100}}};
    details.position = position;
    return details;
}

}  // namespace

TEST(PhotoDetails, ABigEndianCameraBlockGivesItsDateCameraAndPosition) {
    EXPECT_EQ(Read(CameraBlock().bytes), Everything());
}

// Each row breaks one thing in a good block. A broken structure anywhere
// the reader walks gives nothing at all; a bad value loses that value only.
TEST(PhotoDetails, AHostileBlockGivesNothingItCannotVouchFor) {
    const KeptDetails none{};
    const KeptDetails all{true, true, true};
    const struct {
        const char* name;
        void (*breakIt)(CameraBlock&);
        KeptDetails kept;
    } rows[] = {
        {"as written", [](CameraBlock&) {}, all},
        {"no byte order", [](CameraBlock& b) { b.bytes[0] = 'X'; }, none},
        {"not 42", [](CameraBlock& b) { b.bytes[3] = 43; }, none},
        {"IFD0 past the end", [](CameraBlock& b) { b.Put32(4, 0xFFFFFFF0); }, none},
        {"an entry count past the end",
         [](CameraBlock& b) { b.bytes[b.ifd0Count] = b.bytes[b.ifd0Count + 1] = 0xFF; }, none},
        {"a text's length past the end",
         [](CameraBlock& b) { b.Put32(b.makeEntry + 4, 0xFFFFFFFF); }, none},
        {"a text whose offset wraps round",
         [](CameraBlock& b) { b.Put32(b.makeEntry + 8, 0xFFFFFFFC); }, none},
        {"the Exif IFD pointing back at IFD0", [](CameraBlock& b) { b.Put32(b.exifPointer, 8); },
         none},
        {"the GPS IFD the Exif IFD too", [](CameraBlock& b) { b.Put32(b.gpsPointer, b.exifIfd); },
         none},
        {"the Exif IFD past the end", [](CameraBlock& b) { b.Put32(b.exifPointer, 1u << 30); },
         none},
        {"a date with letters",
         [](CameraBlock& b) { b.bytes[b.dateValue] = 'X'; },
         {false, true, true}},
        {"a zero denominator",
         [](CameraBlock& b) {
             const std::size_t data = b.bytes.size() - 48;
             b.Put32(data + 4, 0);
         },
         {true, true, false}},
        {"a latitude of two values",
         [](CameraBlock& b) { b.Put32(b.latitude + 4, 2); },
         {true, true, false}},
        {"a huge count of rationals", [](CameraBlock& b) { b.Put32(b.latitude + 4, 0x20000000); },
         none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CameraBlock block;
        row.breakIt(block);
        EXPECT_EQ(Read(block.bytes).Kept(), row.kept);
    }
}

// Every block cut short: never a read past its end (ASan builds watch),
// and nothing from an IFD cut through.
TEST(PhotoDetails, EveryCutOfABlockIsReadSafely) {
    const Bytes whole = CameraBlock().bytes;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        const KeptDetails kept = Read(cut).Kept();
        EXPECT_FALSE(kept.location) << size;
    }
}

TEST(PhotoDetails, TheRulesLetThroughWhatTheyName) {
    const Bytes tiff = CameraBlock().bytes;
    EXPECT_EQ(DetailsToWrite(tiff, DetailsRule::DateAndCamera).kept,
              (KeptDetails{true, true, false}));
    EXPECT_EQ(DetailsToWrite(tiff, DetailsRule::AlsoLocation).kept,
              (KeptDetails{true, true, true}));
    const NewDetails nothing = DetailsToWrite(tiff, DetailsRule::Nothing);
    EXPECT_TRUE(nothing.segment.empty());
    EXPECT_EQ(nothing.kept, KeptDetails{});
    // A picture without details gets no segment at all, so its file stays as it was.
    EXPECT_TRUE(DetailsToWrite({}, DetailsRule::AlsoLocation).segment.empty());
}

// The block we write reads back as what went in, holds no orientation and
// no second IFD (where a thumbnail would hang), and no altitude unless kept.
TEST(ExifWriter, TheNewBlockReadsBackAsWhatWasKept) {
    PhotoDetails withAltitude = Everything();
    withAltitude.position->hasAltitude = true;
    withAltitude.position->altitudeRef = 1;
    withAltitude.position->altitude = {35, 1};
    PhotoDetails cameraOnly;
    cameraOnly.model = "Model 7";
    for (const PhotoDetails& details : {Everything(), withAltitude, cameraOnly}) {
        const Bytes segment = ExifSegment(details);
        ASSERT_GT(segment.size(), 14u);
        ASSERT_EQ(Bytes(segment.begin(), segment.begin() + 6), (Bytes{'E', 'x', 'i', 'f', 0, 0}));
        const Bytes tiff(segment.begin() + 6, segment.end());
        EXPECT_EQ(Read(tiff), details);
        const std::size_t entries = tiff[8] | tiff[9] << 8;
        const std::size_t next = 10 + 12 * entries;
        EXPECT_EQ(
            Bytes(tiff.begin() + std::ptrdiff_t(next), tiff.begin() + std::ptrdiff_t(next + 4)),
            Bytes(4, 0));
        for (std::size_t e = 0; e < entries; ++e)
            EXPECT_NE(tiff[10 + 12 * e] | tiff[11 + 12 * e] << 8, 0x0112);
    }
    EXPECT_TRUE(ExifSegment({}).empty());
}

TEST(ExifBlocks, EachFormatsWrapperIsTakenOff) {
    const Bytes tiff = CameraBlock().bytes;
    Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
    prefixed.insert(prefixed.end(), tiff.begin(), tiff.end());
    EXPECT_EQ(Read(Bytes(TiffOfExifChunk(prefixed).begin(), TiffOfExifChunk(prefixed).end())),
              Everything());
    EXPECT_EQ(TiffOfExifChunk(tiff).size(), tiff.size());

    // HEIF: a big-endian count of bytes to skip, then the TIFF structure.
    Bytes item = {0, 0, 0, 6};
    item.insert(item.end(), prefixed.begin(), prefixed.end());
    const auto found = TiffOfHeifExif(item);
    EXPECT_EQ(Read(Bytes(found.begin(), found.end())), Everything());
    EXPECT_TRUE(TiffOfHeifExif(Bytes{0, 0, 0}).empty());
    EXPECT_TRUE(TiffOfHeifExif(Bytes{0xFF, 0xFF, 0xFF, 0xF0, 'M', 'M'}).empty());
}

namespace {

std::string Segment(int marker, const std::string& body) {
    const std::size_t length = body.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + body;
}

std::string CopyOf(const std::string& jpeg, const Bytes& exif, std::string& error) {
    const pixcinch::testing::TempFolder dir;
    const std::string in = dir / "in.jpg", out = dir / "out.jpg";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);
    std::FILE* source = std::fopen(in.c_str(), "rb");
    std::FILE* target = std::fopen(out.c_str(), "wb");
    error = CopyJpegWithDetails(source, target, exif);
    std::fclose(source);
    std::fclose(target);
    f = std::fopen(out.c_str(), "rb");
    std::string copied;
    for (int c; (c = std::fgetc(f)) != EOF;)
        copied += char(c);
    std::fclose(f);
    return copied;
}

}  // namespace

// A JPEG copied at its own size: its coded data and tables stay byte for
// byte, its details are ours, and nothing else rides along.
TEST(JpegCopy, KeepsThePictureAndReplacesItsDetails) {
    const std::string encoded = pixcinch::testing::EncodeJpeg(
        pixcinch::testing::TexturedImage(40, 24), 80);  // SOI, JFIF, tables, scan, EOI
    ASSERT_EQ(encoded.substr(2, 2), "\xFF\xE0");
    const std::size_t jfifEnd =
        4 + std::size_t(std::uint8_t(encoded[4]) << 8 | std::uint8_t(encoded[5]));
    const std::string rest = encoded.substr(jfifEnd);
    const std::string icc = Segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + "profile");
    const std::string adobe = Segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x01", 12));
    const std::string source =
        encoded.substr(0, jfifEnd) + Segment(0xE1, "Exif\0\0secret-old-exif") +
        Segment(0xE1, "http://ns.adobe.com/xap/1.0/\0secret-xmp") +
        Segment(0xED, "Photoshop 3.0\0secret-iptc") + Segment(0xFE, "secret-comment") + icc +
        Segment(0xE2, std::string("MPF\0secret-index", 16)) + adobe +
        Segment(0xE0, "JFXX\0secret-thumbnail") + rest + "secret-second-picture";
    const Bytes ours = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string error;
    const std::string copy = CopyOf(source, ours, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(copy, encoded.substr(0, jfifEnd) +
                        Segment(0xE1, std::string(ours.begin(), ours.end())) + icc + adobe + rest);
    EXPECT_EQ(copy.find("secret"), std::string::npos);

    // Stray bytes between segments, which libjpeg passes over, are passed over.
    EXPECT_EQ(CopyOf(encoded.substr(0, jfifEnd) + "junk" + rest, {}, error),
              encoded.substr(0, jfifEnd) + rest);
    EXPECT_EQ(error, "");

    // A JFIF header's own thumbnail goes too, the header stays.
    std::string withThumbnail =
        encoded.substr(0, 2) +
        Segment(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\x01\x01", 14) + "RGB") + rest;
    EXPECT_EQ(CopyOf(withThumbnail, {}, error),
              encoded.substr(0, 2) +
                  Segment(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14)) + rest);

    // Without details to keep, none are written; a picture cut short is refused.
    EXPECT_EQ(CopyOf(source, {}, error), encoded.substr(0, jfifEnd) + icc + adobe + rest);
    EXPECT_NE(CopyOf(source.substr(0, source.size() - 40 - 21), ours, error), "");
    EXPECT_NE(error, "");
    CopyOf("not a picture", ours, error);
    EXPECT_NE(error, "");
}
