/*
 * Tests the measuring and shrinking of JPEG files from file to file. Fixtures are encoded in
 * memory, patched at known byte offsets or taken from the photo folders, then go through
 * ProbeJpeg, MeasureJpeg and ShrinkJpeg, and what was written is read back as marker segments or
 * as decoded pixels. Table-driven tests list rows and give each to a Check function, and a check
 * that writes files makes a temporary folder of its own, so rows share no output. The helpers that
 * patch headers rely on the layout of JPEG, TIFF and ICC data, so their offsets and lengths must
 * change together.
 */
#include "core/jpeg/jpeg_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/codec/encode/encoder_setup.h"
#include "core/codec/encode/luma_quality.h"
#include "core/codec/encode/zigzag.h"
#include "core/codec/input/exif.h"
#include "core/codec/shrink/oriented_buffer.h"
#include "native/temp_folder.h"
#include "support/images.h"
#include "support/strings.h"
#include "support/table.h"

using namespace pixcinch::jpeg;
using namespace pixcinch::testing;
using pixcinch::DetailsRule;
using pixcinch::KeptDetails;
namespace fs = std::filesystem;

namespace {

// For a fixture that cannot be built. The helpers below return values, where gtest's ASSERT macros
// cannot be used, so they end the whole run instead of letting a test go on with a wrong input.
[[noreturn]] void Fatal(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// A marker segment placed right after SOI.
std::string WithSegment(std::string jpeg, std::uint8_t marker, const std::string& payload) {
    std::string segment;
    segment += char(0xFF);
    segment += char(marker);
    // A segment's length counts its own two bytes but not the marker: a payload of 14 bytes gives
    // 16, written as 00 10. The field has 16 bits, so a payload can be at most 65533 bytes.
    const int length = int(payload.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += payload;
    // Offset 2 is just past the start marker FF D8. Each call inserts there, so the segment added
    // last comes first in the file.
    return jpeg.insert(2, segment);
}

// The marker is kept without its leading 0xFF, and the payload without its two length bytes, so
// offsets into the payload are two less than those counted from the length field.
struct Segment {
    int marker;
    std::string payload;
};

// The marker segments before the first scan.
std::vector<Segment> Segments(const std::string& jpeg) {
    std::vector<Segment> segments;
    std::size_t at = 2;
    // Through an unsigned byte first: where char is signed, 0xFF would otherwise read as -1 and
    // match no marker.
    const auto byte = [&](std::size_t i) { return int(std::uint8_t(jpeg[i])); };
    // The walk ends quietly at the first thing that is not a segment. It follows the lengths as
    // they stand, so it is meant for well-formed files, where a length is at least 2.
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        segments.push_back({marker, jpeg.substr(at + 4, std::size_t(length - 2))});
        // Compressed data without lengths follows the scan's header, so the walk cannot go on. The
        // scan header itself is already in the list as its last entry.
        if (marker == 0xDA)
            break;
        // Two bytes for the marker, and the length, which includes its own field.
        at += 2 + std::size_t(length);
    }
    return segments;
}

// Gives the place of the 0xFF itself. From there the marker is at +1, the sample precision at +4,
// the height at +5 and +6 and the width at +7 and +8, high byte first; the tests patch these
// bytes.
int SofOffset(const std::string& jpeg) {
    const std::size_t at = jpeg.find(std::string("\xFF\xC0", 2));
    if (at == std::string::npos)
        Fatal("fixture has no baseline SOF");
    return int(at);
}

std::string ExifPayload(int orientation, const std::string& make = {}) {
    // Little-endian TIFF: header, IFD0 with Orientation, optionally Make and
    // a GPS IFD pointer (what a phone writes and what must not be sent away).
    std::string tiff("II*\0\x08\0\0\0", 8);
    // Must equal the number of entries written below, since the directory's count and the place of
    // the data after it both come from here.
    const int entries = make.empty() ? 1 : 3;
    // Low byte first, as the "II" at the start of the TIFF header declares.
    auto u16 = [&](int v) {
        tiff += char(v & 0xFF);
        tiff += char(v >> 8);
    };
    auto u32 = [&](int v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Where the data outside the directory starts: header 8, count 2, 12 bytes an entry, and 4 for
    // the next directory's offset. Three entries give 8 + 2 + 36 + 4 = 50. TIFF offsets count from
    // the TIFF header, which is why "Exif" and its two zeros are put in front only at the end.
    const int dataAt = 8 + 2 + entries * 12 + 4;
    u16(entries);
    // Each entry is a tag, a type, a count and a four-byte value. Orientation is one 16-bit
    // number, so it sits in the first two bytes of the value field and a zero fills the other two.
    u16(0x0112);
    u16(3);
    u32(1);
    u16(orientation);
    u16(0);
    if (!make.empty()) {
        u16(0x010F);
        u16(2);
        // The count of a text includes its closing zero: "SecretCam" counts 10. A text of more
        // than four bytes does not fit the value field and is stored by offset, so a make given
        // here needs at least four letters.
        u32(int(make.size()) + 1);
        u32(dataAt);
        u16(0x8825);
        u16(4);
        u32(1);
        // The position's directory starts right behind the make and its zero: for "SecretCam", 50
        // + 9 + 1 = 60.
        u32(dataAt + int(make.size()) + 1);
    }
    // An offset of zero ends the chain of directories.
    u32(0);
    if (!make.empty()) {
        tiff += make + '\0';
        tiff += std::string("\x01\0\x01\0\x02\0\x02\0\0\0N\0\0\0\0\0", 18);  // GPSLatitudeRef
    }
    return std::string("Exif\0\0", 6) + tiff;
}

// A colour profile as a camera embeds one: a header naming its size and
// signature, then tag data. The codec copies it without reading it, and it
// is long enough to need more than a few bytes in the segment.
std::string IccProfile() {
    std::string profile(3000, '\0');
    const std::size_t size = profile.size();
    // The size is stored high byte first: 3000 is 00 00 0B B8.
    profile[0] = char(size >> 24);
    profile[1] = char(size >> 16);
    profile[2] = char(size >> 8);
    profile[3] = char(size);
    // Class, colour space and connection space take four bytes each from offset 12, and the
    // signature belongs at offset 36. The header ends at byte 128, where the filling below starts.
    std::memcpy(&profile[12], "mntrRGB XYZ ", 12);
    std::memcpy(&profile[36], "acsp", 4);
    // The pattern repeats only after 256 bytes, so a profile copied a few bytes out of place does
    // not compare equal.
    for (std::size_t i = 128; i < size; ++i)
        profile[i] = char(i * 31 + 7);
    return profile;
}

// Reads the file back, so that a full disk or a failed write stops the run here and is not taken
// for the codec's answer to a bad picture.
std::string Write(const TempFolder& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    WriteBytes(path, bytes);
    if (ReadBytes(path) != bytes)
        Fatal("cannot write fixture " + path);
    return path;
}

std::string PhotosDir() {
    // Without the variable the path is relative, so the tests must then be started from the folder
    // that holds tests/data.
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    return photos ? photos : "tests/data/photos";
}

// Odd and broken JPEGs, each made from one small picture (see its SOURCES.md).
std::string OdditiesDir() {
    // Found from the photos' folder, so setting PIXCINCH_PHOTOS moves this one too: the two
    // folders must stay side by side.
    return PhotosDir() + "/../jpeg-oddities";
}

// The names in a folder, hidden ones included, sorted.
Strings Names(const TempFolder& dir) {
    Strings names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        names.push_back(Utf8(entry.path().filename()));
    // A directory is listed in no promised order; sorted, two listings can be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The two calls have an answer each, because a picture with a whole header and broken pixel data
// passes the probe and fails the measuring.
struct ProblemsRow {
    std::string label;
    std::string name;
    std::optional<std::string> content;  // nothing: do not create
    Problem probe;
    Problem measure;
    std::string detailMentions;
};

void CheckProblems(const ProblemsRow& row) {
    const TempFolder dir;
    const auto& name = row.name;
    const auto& content = row.content;
    const auto& probe = row.probe;
    const auto& measure = row.measure;
    const auto& detailMentions = row.detailMentions;

    std::string path = (dir / name);
    // The name decides here: "folder.jpg" becomes a directory. Any other row without content
    // leaves its path empty on disk, which is the missing file.
    if (name == "folder.jpg") {
        ASSERT_TRUE(fs::create_directories(PathOf(path)));
    } else if (content) {
        path = Write(dir, name, *content);
    }
    const Measurement probed = ProbeJpeg(path);
    const Measurement measured = MeasureJpeg(path);
    ASSERT_EQ(probed.problem, probe);
    ASSERT_EQ(measured.problem, measure);
    // Every picture that gets through either call is the 96 x 64 one, or a copy broken only after
    // its header, so one pair of sizes does for all rows. In the truncated row the probe takes the
    // first branch and the measuring the second.
    for (const Measurement& m : {probed, measured}) {
        if (m.ok()) {
            ASSERT_TRUE(m.detail.empty());
            ASSERT_EQ(m.width, 96);
            ASSERT_EQ(m.height, 64);
        } else {
            ASSERT_TRUE(ContainsNoCase(m.detail, detailMentions)) << m.detail;
        }
    }
}

TEST(JpegCodec, Problems) {
    std::vector<ProblemsRow> rows;

    const std::string good = EncodeJpeg(TexturedImage(96, 64));
    // The variants below overwrite bytes in copies without adding or removing any, so this one
    // offset holds for all of them.
    const int sof = SofOffset(good);

    const std::string png = PngFile();
    // A 1x1 GIF is short enough to spell out.
    const std::string gif(
        "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;", 35);
    // Marker C1 is the extended sequential frame, the kind that may carry 12-bit samples; the
    // baseline marker C0 allows 8 bits only, so both bytes are changed.
    std::string twelveBit = good;
    twelveBit[sof + 1] = char(0xC1);
    twelveBit[sof + 4] = 12;
    std::string lossless = good;
    lossless[sof + 1] = char(0xC3);
    // 0xFDE8 is 65000, written once for the height and once for the width. The refusal must come
    // from these numbers alone, already in the probe.
    std::string bomb = good;  // 65000 x 65000 declared in a few bytes
    bomb[sof + 5] = char(0xFD);
    bomb[sof + 6] = char(0xE8);
    bomb[sof + 7] = char(0xFD);
    bomb[sof + 8] = char(0xE8);
    const int scan = int(good.find(std::string("\xFF\xDA", 2)));
    // A run of one-bits (0xFF00 is a coded 0xFF) in the middle of the coded
    // data: longer than any code. Garbage that happens to decode is found
    // only where it breaks off; see the oddities below.
    std::string corrupt = good;
    // Eight pairs of FF 00 make 64 one-bits, while a Huffman code has at most 16 bits. The header
    // of a scan with three components takes 14 bytes, so starting 40 bytes on lands in the coded
    // data and leaves the header whole.
    for (int i = scan + 40; i < scan + 56; i += 2) {
        corrupt[i] = char(0xFF);
        corrupt[i + 1] = 0;
    }

    rows.push_back({"good", "good.jpg", good, Problem::None, Problem::None, ""});
    rows.push_back(
        {"missing", "missing.jpg", std::nullopt, Problem::Missing, Problem::Missing, "exist"});
    rows.push_back(
        {"folder", "folder.jpg", std::nullopt, Problem::Unreadable, Problem::Unreadable, "folder"});
    // An empty string is not the same as nothing: it creates a file of zero bytes, where nullopt
    // creates none.
    rows.push_back(
        {"empty", "empty.jpg", std::string(""), Problem::Empty, Problem::Empty, "empty"});
    rows.push_back({"png named jpg", "png.jpg", png, Problem::NotJpeg, Problem::NotJpeg, "PNG"});
    rows.push_back({"gif named jpg", "gif.jpg", gif, Problem::NotJpeg, Problem::NotJpeg, "GIF"});
    rows.push_back({"text named jpg", "text.jpg", std::string("hello, world\n"), Problem::NotJpeg,
                    Problem::NotJpeg, "text"});
    rows.push_back(
        {"12-bit", "12bit.jpg", twelveBit, Problem::Unsupported, Problem::Unsupported, "12-bit"});
    rows.push_back({"lossless", "lossless.jpg", lossless, Problem::Unsupported,
                    Problem::Unsupported, "lossless"});
    rows.push_back(
        {"65000x65000 bomb", "bomb.jpg", bomb, Problem::TooLarge, Problem::TooLarge, "65000"});
    // The header is whole, so only decoding finds these.
    rows.push_back({"truncated scan", "truncated.jpg", good.substr(0, good.size() * 2 / 3),
                    Problem::None, Problem::Damaged, "damaged"});
    rows.push_back(
        {"corrupt scan", "corrupt.jpg", corrupt, Problem::None, Problem::Damaged, "damaged"});
    // Six bytes from the frame's marker end in the middle of the height, after its first byte. No
    // size can be read, so the probe has to refuse as well.
    rows.push_back({"truncated header", "header.jpg", good.substr(0, sof + 6), Problem::Damaged,
                    Problem::Damaged, "damaged"});
    rows.push_back({"only SOI", "soi.jpg", std::string("\xFF\xD8\xFF", 3), Problem::Damaged,
                    Problem::Damaged, "damaged"});

    // An ASSERT that fails inside CheckProblems leaves only that function, so the remaining rows
    // still run, each under its own label.
    for (const ProblemsRow& row : rows) {
        SCOPED_TRACE(row.label);
        CheckProblems(row);
    }
}

struct ValidPicturesMeasureRow {
    std::string name;
    std::string photo;
    int width;
    int height;
};

void CheckValidPicturesMeasure(const ValidPicturesMeasureRow& row) {
    const auto& photo = row.photo;
    const auto& width = row.width;
    const auto& height = row.height;
    const std::string path = PhotosDir() + "/" + photo;
    // The probe and the measuring must give the same size for a valid picture, so both go through
    // the same assertions.
    for (const Measurement& m : {ProbeJpeg(path), MeasureJpeg(path)}) {
        ASSERT_TRUE(m.ok()) << m.detail.c_str();
        ASSERT_EQ(m.width, width);
        ASSERT_EQ(m.height, height);
    }
}

TEST(JpegCodec, ValidPicturesMeasure) {
    std::vector<ValidPicturesMeasureRow> rows;
    // Header sizes as stored; the orientation tag does not change them.
    rows.push_back({"phone, orientation 3", "phone-4000x3000-orient3.jpg", 4000, 3000});
    rows.push_back({"progressive", "photo-5312x2988-prog-q85.jpg", 5312, 2988});
    rows.push_back({"maker notes before SOF", "sony-2560x1600-prog422-q90.jpg", 2560, 1600});
    rows.push_back({"CMYK", "cmyk-150x103-adobe.jpg", 150, 103});

    ForEachRow(rows, CheckValidPicturesMeasure);
}

struct OddFilesMeasureAndShrinkAlikeRow {
    std::string name;
    std::string file;
    Problem problem;
    std::string detailMentions;
};

// Shrinks each file at 50 percent and compares the outcome with the measuring. The accepted
// oddities all come from one 64 x 48 picture, which is why 32 x 24 is expected whatever the row.
void CheckOddFilesMeasureAndShrinkAlike(const OddFilesMeasureAndShrinkAlikeRow& row) {
    const TempFolder dir;
    const auto& file = row.file;
    const auto& problem = row.problem;
    const auto& detailMentions = row.detailMentions;
    const std::string path = OdditiesDir() + "/" + file;
    const std::string out = (dir / "out.jpg");
    const Measurement measured = MeasureJpeg(path);
    const ShrinkResult shrunk = ShrinkJpeg(path, out, 50, 50);
    // The size report and the editor accept and refuse the same files.
    ASSERT_EQ(measured.problem, problem);
    ASSERT_EQ(shrunk.problem, problem);
    if (problem == Problem::None) {
        ASSERT_EQ(measured.width, 64);
        ASSERT_EQ(measured.height, 48);
        ASSERT_EQ(shrunk.width, 32);
        ASSERT_EQ(shrunk.height, 24);
        // That the shrink reports success is not enough: the file it wrote must decode from end to
        // end.
        ASSERT_TRUE(MeasureJpeg(out).ok());
        return;
    }
    // The very same text, so a user is told one reason whichever way the file was met.
    ASSERT_EQ(shrunk.detail, measured.detail);
    const std::string& detail = measured.detail;
    ASSERT_TRUE(Contains(detail, detailMentions)) << detail;
    // libjpeg's own wording stays out of what the user reads.
    ASSERT_TRUE(measured.libraryMessage.empty() || !Contains(detail, measured.libraryMessage))
        << detail;
    // Nor the format's jargon.
    for (const char* raw :
         {"Corrupt JPEG data", "Premature end", "marker", "Bogus", "progressive", "SOS", "SOF"}) {
        // Compared without regard to case, so a jargon word is found at the start of a sentence as
        // well as inside it.
        ASSERT_TRUE(!ContainsNoCase(detail, raw)) << detail;
    }
}

TEST(JpegCodec, OddFilesMeasureAndShrinkAlike) {
    std::vector<OddFilesMeasureAndShrinkAlikeRow> rows;
    // libjpeg only warns about all of these; those that cost no pixel open.
    rows.push_back(
        {"stray bytes after the start marker", "junk-after-start-marker.jpg", Problem::None, ""});
    rows.push_back({"junk between segments", "junk-between-segments.jpg", Problem::None, ""});
    rows.push_back({"JFIF 2.01", "jfif-version-2.01.jpg", Problem::None, ""});
    rows.push_back(
        {"Photoshop segment length short", "photoshop-length-short.jpg", Problem::None, ""});
    rows.push_back({"motion-JPEG frame", "motion-jpeg-no-huffman-tables.jpg", Problem::None, ""});
    rows.push_back(
        {"zero padding before the end marker", "padding-before-end-marker.jpg", Problem::None, ""});
    // Stray bytes once a restart interval or a scan is whole, whatever they are.
    rows.push_back(
        {"padding before restart markers", "restart-intervals-padded.jpg", Problem::None, ""});
    rows.push_back({"text after the last scan", "junk-after-last-scan.jpg", Problem::None, ""});
    rows.push_back({"junk between scans", "junk-between-progressive-scans.jpg", Problem::None, ""});
    // Garbage in the coded data that decodes as a whole scan ending early:
    // libjpeg then reports only stray bytes before the end marker, as for
    // padding, and no rule can tell the two apart.
    rows.push_back(
        {"garbage that decodes as a whole scan", "corrupt-scan-data.jpg", Problem::None, ""});

    // The parenthesis is left open on purpose, as the text is looked for inside the message and
    // only its beginning is fixed here.
    const std::string cutShort = "the file ends too soon (it may have been cut short";
    const std::string corrupt = "its compressed pixel data is corrupt";
    rows.push_back({"truncated in the scan", "truncated-in-scan.jpg", Problem::Damaged, cutShort});
    rows.push_back({"truncated, end marker added", "truncated-then-end-marker.jpg",
                    Problem::Damaged, cutShort});
    rows.push_back({"no end marker", "missing-end-marker.jpg", Problem::Damaged, cutShort});
    rows.push_back({"progressive, cut between scans", "progressive-cut-between-scans.jpg",
                    Problem::Damaged, cutShort});
    rows.push_back({"full length, data runs into a restart marker",
                    "scan-data-runs-into-marker.jpg", Problem::Damaged, corrupt});
    rows.push_back({"a code no table has", "huffman-code-invalid.jpg", Problem::Damaged, corrupt});

    rows.push_back({"start marker, then junk", "start-marker-then-junk.jpg", Problem::Damaged,
                    "the picture's header is damaged: stray bytes run on to the end of the file"});
    rows.push_back({"scan before the frame header", "scan-before-frame-header.jpg",
                    Problem::Damaged,
                    "the picture's header is damaged: the pixel data begins before the "
                    "picture's size"});
    rows.push_back({"zero width", "zero-width.jpg", Problem::Damaged,
                    "the picture's header is damaged: it gives no width"});
    rows.push_back({"zero height: given after the data", "zero-height.jpg", Problem::Unsupported,
                    "cannot be read: it gives its height only after the pixel data"});
    rows.push_back({"Huffman table longer than its segment", "huffman-table-overlong.jpg",
                    Problem::Damaged,
                    "the picture's header is damaged: a table needed to decode it is missing or "
                    "broken"});

    rows.push_back({"65535 x 65535", "65535x65535.jpg", Problem::TooLarge,
                    "65535 × 65535 pixels, and a JPEG picture can be at most "
                    "65,500 pixels wide and high"});
    // A progressive picture is decoded with all its coefficients held, two bytes each: 200 million
    // of them come to 400 MB for one full-size plane alone, well past the 224 MB allowed.
    rows.push_back({"progressive, 200 megapixels", "progressive-20000x10000.jpg", Problem::TooLarge,
                    "the picture is too large: decoding it needs more memory than this program "
                    "allows (224 MB)"});
    rows.push_back({"valid, in more passes than read", "progressive-568-scans.jpg",
                    Problem::Unsupported,
                    "this kind of JPEG picture cannot be read: it is stored in more than 500 "
                    "passes, far more than cameras and photo programs use (about ten)"});
    rows.push_back({"one byte", "one-byte.jpg", Problem::NotJpeg, "not a JPEG picture"});
    rows.push_back({"empty", "empty.jpg", Problem::Empty, "empty"});

    ForEachRow(rows, CheckOddFilesMeasureAndShrinkAlike);
}

struct ShrinkSizesRow {
    std::string name;
    int width;
    int height;
    int horizontal;
    int vertical;
    int expectedWidth;
    int expectedHeight;
};

void CheckShrinkSizes(const ShrinkSizesRow& row) {
    const TempFolder dir;
    const auto& width = row.width;
    const auto& height = row.height;
    const auto& horizontal = row.horizontal;
    const auto& vertical = row.vertical;
    const auto& expectedWidth = row.expectedWidth;
    const auto& expectedHeight = row.expectedHeight;
    const std::string in = Write(dir, "in.jpg", EncodeJpeg(TexturedImage(width, height), 95));
    const std::string out = (dir / "out.jpg");
    const ShrinkResult r = ShrinkJpeg(in, out, horizontal, vertical);
    ASSERT_TRUE(r.ok()) << r.detail.c_str();
    ASSERT_EQ(r.width, expectedWidth);
    ASSERT_EQ(r.height, expectedHeight);
    // The size is read from the written file as well, so a result that reports the right numbers
    // over a wrong picture fails.
    const Measurement written = MeasureJpeg(out);
    ASSERT_TRUE(written.ok()) << written.detail.c_str();
    ASSERT_EQ(written.width, expectedWidth);
    ASSERT_EQ(written.height, expectedHeight);
}

TEST(JpegCodec, ShrinkSizes) {
    std::vector<ShrinkSizesRow> rows;
    rows.push_back({"half", 640, 480, 50, 50, 320, 240});
    // 37 percent of 101 is 37.37, which gives 37; of 51 it is 18.87, which gives 19.
    rows.push_back({"rounds to nearest", 101, 51, 37, 37, 37, 19});
    // 166.5 becomes 167, on both sides alike.
    rows.push_back({"half rounds up", 333, 333, 50, 50, 167, 167});
    rows.push_back({"different per axis", 640, 480, 100, 5, 640, 24});
    // 10 percent of 3 is 0.3, which rounds to 0; a picture needs at least one row, so 1 is
    // expected.
    rows.push_back({"1-pixel floor on a thin picture", 300, 3, 10, 10, 30, 1});
    rows.push_back({"1 percent of 1 pixel", 1, 1, 1, 1, 1, 1});
    // An eighth of 801 is about 100, and the target of 104 lies just above it, so a decoder that
    // scaled down to an eighth would leave too few pixels.
    rows.push_back({"just above a DCT scale", 801, 601, 13, 13, 104, 78});

    ForEachRow(rows, CheckShrinkSizes);
}

struct ShrinkRefusesBadPercentagesRow {
    std::string name;
    int horizontal;
    int vertical;
};

void CheckShrinkRefusesBadPercentages(const ShrinkRefusesBadPercentagesRow& row) {
    const TempFolder dir;
    const auto& horizontal = row.horizontal;
    const auto& vertical = row.vertical;
    const std::string in = Write(dir, "in.jpg", EncodeJpeg(TexturedImage(32, 32)));
    // Nothing is created under this name beforehand, so if it exists after the call, the refused
    // request wrote it.
    const std::string out = (dir / "bad-request.jpg");
    ASSERT_EQ(ShrinkJpeg(in, out, horizontal, vertical).problem, Problem::BadRequest);
    ASSERT_TRUE(!fs::exists(PathOf(out)));
}

TEST(JpegCodec, ShrinkRefusesBadPercentages) {
    std::vector<ShrinkRefusesBadPercentagesRow> rows;
    rows.push_back({"zero", 0, 50});
    rows.push_back({"over 100", 50, 101});
    rows.push_back({"negative", -5, 50});

    ForEachRow(rows, CheckShrinkRefusesBadPercentages);
}

struct DctScaleLeavesTheResamplerAFactorOfFourRow {
    std::string name;
    int width;
    int height;
    int targetWidth;
    int targetHeight;
    int scale;
};

// The scale is in eighths: 2 decodes at a quarter, 4 at a half, 8 at full size. The rows expect
// the smallest scale that still gives at least four times the target on both sides, and full size
// where none does.
void CheckDctScaleLeavesTheResamplerAFactorOfFour(
    const DctScaleLeavesTheResamplerAFactorOfFourRow& row) {
    const auto& width = row.width;
    const auto& height = row.height;
    const auto& targetWidth = row.targetWidth;
    const auto& targetHeight = row.targetHeight;
    const auto& scale = row.scale;
    ASSERT_EQ(ChooseDctScale(width, height, targetWidth, targetHeight), scale);
}

TEST(JpegCodec, DctScaleLeavesTheResamplerAFactorOfFour) {
    std::vector<DctScaleLeavesTheResamplerAFactorOfFourRow> rows;
    // 5472x3648 is a 20-megapixel photo.
    rows.push_back({"5 %: 1/4", 5472, 3648, 274, 182, 2});
    // A quarter gives 1368 pixels across, four short of 4 x 343 = 1372, so the next scale up has
    // to be taken.
    rows.push_back({"just above 1/16: 1/2", 5472, 3648, 343, 228, 4});
    // The boundary itself is allowed: half the width is 2736, exactly 4 x 684.
    rows.push_back({"exactly 1/8 of the picture: 1/2", 5472, 3648, 684, 456, 4});
    rows.push_back({"exactly 1/4: full size", 5472, 3648, 1368, 912, 8});
    // Half of 103 is 51.5. Rounded up it is 52, exactly 4 x 13; rounded down, 51 would miss the
    // factor and force full size.
    rows.push_back({"an odd size: 1/2, its scaled size rounded up", 103, 103, 13, 13, 4});
    // Even full size is only 2.7 times the target here. The factor of four cannot be reached, and
    // 8 is the most there is.
    rows.push_back({"37 %: full size", 5472, 3648, 2025, 1350, 8});
    rows.push_back({"50 %: full size", 5472, 3648, 2736, 1824, 8});
    rows.push_back({"95 %: full size", 5472, 3648, 5198, 3466, 8});
    // The width alone, 4000 to 200, would allow a quarter; the height, 3000 to 1500, leaves a
    // factor of two at full size and so rules.
    rows.push_back({"the larger axis decides", 4000, 3000, 200, 1500, 8});
    // Half of 8 rows is 4, four times the one row wanted; a quarter would leave 2.
    rows.push_back({"1 pixel of a thin picture", 600, 8, 30, 1, 4});

    ForEachRow(rows, CheckDctScaleLeavesTheResamplerAFactorOfFour);
}

// The quality of the luma table a shrink wrote: the flatter table's steps
// at one of the qualities the shrink chooses from, or 0 when they are none.
int WrittenLumaQuality(const std::string& jpeg) {
    const std::vector<Segment> segments = Segments(jpeg);
    // Only the first table segment is looked at, so this depends on the writer putting the luma's
    // table there.
    const auto dqt = std::find_if(segments.begin(), segments.end(),
                                  [](const Segment& s) { return s.marker == 0xDB; });
    // The payload is one byte for precision and table number, then 64 steps of a byte each, hence
    // 65. A zero first byte means 8-bit steps and table 0.
    if (dqt == segments.end() || dqt->payload.size() < 65 || dqt->payload[0] != 0) {
        return 0;  // the first table is the luma's, 8-bit entries
    }
    for (int quality = kLowestLumaQuality; quality <= kHighestLumaQuality; ++quality) {
        bool same = true;
        // A file stores the steps in zigzag order, while the flatter table is indexed through
        // kZigzag, so position z in the file belongs to entry kZigzag[z].
        for (int z = 0; z < DCTSIZE2; ++z) {
            // The same rounding as libjpeg's own scaling: at quality 80 the factor is 40, so a
            // step of 16 becomes (640 + 50) / 100 = 6. A step of zero is not valid, so the
            // comparison uses at least 1.
            const long scaled =
                (long(kFlatterLuminance[kZigzag[z]]) * jpeg_quality_scaling(quality) + 50) / 100;
            same = same && std::uint8_t(dqt->payload[std::size_t(z) + 1]) == std::max(scaled, 1L);
        }
        if (same) {
            return quality;
        }
    }
    return 0;
}

// A smooth picture: gentle gradients and a soft swell, as of a sky.
Image SmoothImage(int width, int height) {
    const double pi = std::acos(-1.0);
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One full wave over the width, at most 12 levels up or down, so neighbouring pixels
            // differ very little.
            const int swell = int(std::lround(12 * std::sin(2 * pi * (x + 2 * y) / width)));
            // Red stays within 48 to 171 and green within 78 to 181, so no channel is clipped,
            // which would put edges into a picture meant to have none.
            image.SetPixel(x, y, {60 + x * 100 / width + swell, 90 + y * 80 / height + swell, 160});
        }
    }
    return image;
}

struct LumaQualityFollowsThePictureRow {
    std::string name;
    int sourceQuality;
};

// Whatever the source's own quality, a smooth picture keeps a finer luma
// than a detailed one, where the detail hides the error.
void CheckLumaQualityFollowsThePicture(const LumaQualityFollowsThePictureRow& row) {
    const TempFolder dir;
    // Zero stands for a table that was not recognised; the loop refuses it, so the comparison at
    // the end sees real qualities only.
    int chosen[2] = {0, 0};
    const Image pictures[2] = {SmoothImage(320, 240), TexturedImage(320, 240)};
    for (int i = 0; i < 2; ++i) {
        const std::string in = Write(dir, "in.jpg", EncodeJpeg(pictures[i], row.sourceQuality));
        const std::string out = (dir / "out.jpg");
        const ShrinkResult r = ShrinkJpeg(in, out, 50, 50);
        ASSERT_TRUE(r.ok()) << r.detail.c_str();
        chosen[i] = WrittenLumaQuality(ReadBytes(out));
        ASSERT_TRUE(chosen[i] != 0) << "picture " << i << ": not the flatter table at 80-87";
    }
    // Strictly greater: a shrink that gave every picture the same quality must fail.
    ASSERT_GT(chosen[0], chosen[1]);
}

TEST(JpegCodec, LumaQualityFollowsThePicture) {
    std::vector<LumaQualityFollowsThePictureRow> rows;
    rows.push_back({"q50 source", 50});
    rows.push_back({"q75 source", 75});
    rows.push_back({"q98 source", 98});

    ForEachRow(rows, CheckLumaQualityFollowsThePicture);
}

struct ShrinkTurnsUprightRow {
    std::string name;
    int orientation;
};

void CheckShrinkTurnsUpright(const ShrinkTurnsUprightRow& row) {
    const TempFolder dir;
    const auto& orientation = row.orientation;
    // Upright: a wide picture with four coloured quadrants.
    const Rgb colours[4] = {{230, 20, 20}, {20, 200, 20}, {20, 20, 230}, {240, 240, 240}};
    Image upright(128, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The row half counts 2 and the column half 1: pixel (70, 40) gets index 3, the white
            // quadrant.
            upright.SetPixel(x, y, colours[(y >= 32) * 2 + (x >= 64)]);
        }
    }
    // Lays the upright picture out the way a camera holding it so would store it, so applying the
    // tag must give the upright picture back. For orientations 5 to 8 the stored file is 64 x 128,
    // yet the result must still be 64 x 32.
    const std::string stored = EncodeJpeg(StoredFor(upright, orientation), 95);
    const std::string in =
        Write(dir, "turned.jpg", WithSegment(stored, 0xE1, ExifPayload(orientation)));
    const std::string out = (dir / "upright.jpg");

    const ShrinkResult r = ShrinkJpeg(in, out, 50, 50);
    ASSERT_TRUE(r.ok()) << r.detail.c_str();
    ASSERT_EQ(r.width, 64);
    ASSERT_EQ(r.height, 32);
    // Read without applying any orientation tag: the pixels themselves must
    // be upright, and nothing may tell a viewer to turn them again.
    const Image result = DecodeJpeg(ReadBytes(out));
    ASSERT_EQ(result.width, 64);
    ASSERT_EQ(result.height, 32);
    // The middles of the 32 x 16 quadrants of the result, far from the borders, where
    // half-resolution colour and resampling mix neighbours.
    const struct { int x, y; } centres[4] = {{16, 8}, {48, 8}, {16, 24}, {48, 24}};
    for (int q = 0; q < 4; ++q) {
        const Rgb seen = result.Pixel(centres[q].x, centres[q].y);
        ASSERT_TRUE(Distance(seen, colours[q]) < 40)
            << "quadrant " << q << " is " << seen.r << "," << seen.g << "," << seen.b;
    }
    // The source's Exif holds an orientation and nothing else. Once the pixels are upright no
    // detail is left to keep, so there must be no Exif segment at all, even under the default
    // rule.
    for (const Segment& s : Segments(ReadBytes(out))) {
        ASSERT_TRUE(s.marker != 0xE1);
    }
}

TEST(JpegCodec, ShrinkTurnsUpright) {
    std::vector<ShrinkTurnsUprightRow> rows;
    for (int o = 1; o <= 8; ++o) {
        rows.push_back({"orientation " + std::to_string(o), o});
    }

    ForEachRow(rows, CheckShrinkTurnsUpright);
}

// Red and blue waves in opposite phase along one side, so that the luma and
// the colour planes carry the same wave.
Image ColourWaves(int width, int height, bool across, double period) {
    const double pi = std::acos(-1.0);
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Taken at the pixel's middle, so that the wave is fixed to the picture's edge and
            // keeps its place when the picture is scaled.
            const double s = std::sin(2 * pi * ((across ? x : y) + 0.5) / period);
            // With green constant, red raises the luma by 0.299 and blue lowers it by 0.114 a
            // level, so it swings by about 18 levels. Cb swings by about 67 the other way, which
            // is why ColourOffset turns one wave's sign.
            image.SetPixel(x, y,
                           {int(std::lround(128 + 100 * s)), 128, int(std::lround(128 - 100 * s))});
        }
    }
    return image;
}

// How far the colour's wave lies from the luma's along one side, in the
// picture's pixels: the difference of the two waves' phases over the
// middle of the picture. 0 when the planes line up.
double ColourOffset(const Image& image, bool across, double period) {
    const int length = across ? image.width : image.height;
    const int breadth = across ? image.height : image.width;
    std::vector<double> luma, colour;
    // A fifth is left out at either end, because resampling has no neighbours to draw on there and
    // would disturb the phase.
    for (int i = length / 5; i < length - length / 5; ++i) {
        double y = 0, cb = 0;
        // Averaged over the middle half of the lines, which evens out the noise of the
        // compression.
        for (int j = breadth / 4; j < breadth - breadth / 4; ++j) {
            const Rgb p = across ? image.Pixel(i, j) : image.Pixel(j, i);
            // The weights of JPEG's own conversion. The offset of 128 that Cb has in a file is
            // left out, since the mean is subtracted later anyway.
            y += 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
            cb += -0.168736 * p.r - 0.331264 * p.g + 0.5 * p.b;
        }
        luma.push_back(y);
        colour.push_back(cb);
    }
    // Radians a pixel: dividing a phase by it gives pixels. Phases wrap, so an offset of more than
    // half a period would come out as a smaller one; the offsets looked for, up to a pixel, are
    // far below that.
    const double omega = 2 * std::acos(-1.0) / period;
    auto wave = [&](const std::vector<double>& profile) {
        double mean = 0;
        // The window need not hold a whole number of waves, and then a constant part would leak
        // into the sum below and shift its phase.
        for (const double v : profile) {
            mean += v / double(profile.size());
        }
        std::complex<double> sum;
        // One term of a Fourier transform, at the known period. Positions count from the picture's
        // edge and at pixel middles, as in ColourWaves; the shared starting point cancels when the
        // two waves are divided.
        for (std::size_t k = 0; k < profile.size(); ++k) {
            sum +=
                (profile[k] - mean) * std::polar(1.0, -omega * (double(length / 5 + int(k)) + 0.5));
        }
        return sum;
    };
    // Blue against red: the colour's wave runs opposite to the luma's.
    return std::arg(-wave(colour) / wave(luma)) / omega;
}

struct ShrinkKeepsColourOnLumaRow {
    std::string name;
    int width, height;  // upright
    bool across;        // the waves run across, or down
    int percent;
    int orientation;
};

void CheckShrinkKeepsColourOnLuma(const ShrinkKeepsColourOnLumaRow& row) {
    const TempFolder dir;
    const double period = 32;
    const Image upright = ColourWaves(row.width, row.height, row.across, period);
    const std::string stored = EncodeJpeg(StoredFor(upright, row.orientation), 95);
    const std::string in =
        Write(dir, "waves.jpg", WithSegment(stored, 0xE1, ExifPayload(row.orientation)));
    const std::string out = (dir / "small.jpg");
    const ShrinkResult r = ShrinkJpeg(in, out, row.percent, row.percent);
    ASSERT_TRUE(r.ok()) << r.detail.c_str();
    // From the real sizes, not the percentage: 402 at 37 percent is rounded to 149, a scale of
    // 0.3706. The period has to follow that, or the measured phases would drift over the picture.
    const double scale = row.across ? double(r.width) / row.width : double(r.height) / row.height;
    const double offset = ColourOffset(DecodeJpeg(ReadBytes(out)), row.across, period * scale);
    // A tenth of a pixel in the shrunk picture, either way; the sign would only tell to which side
    // the colour slid.
    ASSERT_LT(std::fabs(offset), 0.1) << r.width << "x" << r.height;
}

// A colour plane has half the luma's samples, so on an odd side its last
// sample reaches half a pixel past the picture. Matched to the source by
// sample counts instead of by the picture's extent, the colour slid off the
// luma by up to a pixel towards the far edge: a coloured fringe on every
// saturated edge.
TEST(JpegCodec, ShrinkKeepsColourOnLuma) {
    std::vector<ShrinkKeepsColourOnLumaRow> rows;
    rows.push_back({"even sides", 400, 200, true, 50, 1});
    // 37 percent of 402 is 149, an odd width, so the last colour sample covers half a pixel that
    // the picture does not have.
    rows.push_back({"odd width", 402, 200, true, 37, 1});
    // Mirrored, the stored picture's far edge becomes the near one, so a slide that depends on the
    // direction shows with the other sign.
    rows.push_back({"odd width, mirrored", 402, 200, true, 37, 2});
    rows.push_back({"odd height", 200, 402, false, 37, 1});
    rows.push_back({"odd height, turned half round", 200, 402, false, 37, 3});
    // The upright width is the stored height here, so the odd side is resampled along the other
    // axis of the file.
    rows.push_back({"odd width, stored on its side", 402, 200, true, 37, 6});
    rows.push_back({"odd height, stored on its other side", 200, 402, false, 37, 8});
    rows.push_back({"odd width, decoded at half size", 1602, 200, true, 25, 1});

    ForEachRow(rows, CheckShrinkKeepsColourOnLuma);
}

struct OrientedBufferTurnsEveryPixelRow {
    std::string name;
    int orientation;
    bool onDisk;
};

void CheckOrientedBufferTurnsEveryPixel(const OrientedBufferTurnsEveryPixelRow& row) {
    const auto& orientation = row.orientation;
    const auto& onDisk = row.onDisk;
    // Sizes that are not multiples of the 64-pixel tiles, with a partial last band.
    const int w = 150, h = 70;
    // For orientations 5 to 8 the upright picture is 70 x 150, so that the stored one is 150 x 70
    // in every row.
    const bool swaps = SwapsAxes(Orientation(orientation));
    Image upright(swaps ? h : w, swaps ? w : h);
    for (int y = 0; y < upright.height; ++y) {
        for (int x = 0; x < upright.width; ++x) {
            // Both sides are below 256, so red and green alone name each pixel's place, and any
            // pixel put elsewhere is noticed.
            upright.SetPixel(x, y, {x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF});
        }
    }
    const Image stored = StoredFor(upright, orientation);
    ASSERT_EQ(stored.width, w);
    ASSERT_EQ(stored.height, h);
    // The last argument is the memory allowed. The picture takes 150 x 70 x 3 = 31,500 bytes: more
    // than 0, so it goes to a file, and far less than 1 MB, so it stays in memory.
    OrientedBuffer buffer(w, h, 3, Orientation(orientation), onDisk ? 0 : 1 << 20);
    ASSERT_TRUE(buffer.error().empty());
    ASSERT_EQ(buffer.usesFile(), onDisk);
    // All rows go in before the first is read, since the first upright row may need the last
    // stored one, as when the picture is turned half round.
    for (int y = 0; y < h; ++y) {
        ASSERT_TRUE(buffer.PushRow(stored.Row(y)));
    }
    ASSERT_EQ(buffer.uprightWidth(), upright.width);
    ASSERT_EQ(buffer.uprightHeight(), upright.height);
    std::vector<std::uint8_t> row(std::size_t(upright.width) * 3);
    for (int y = 0; y < upright.height; ++y) {
        ASSERT_TRUE(buffer.ReadUprightRow(row.data()));
        ASSERT_TRUE(std::memcmp(row.data(), upright.Row(y), row.size()) == 0)
            << "row " << y << " differs";
    }
}

TEST(JpegCodec, OrientedBufferTurnsEveryPixel) {
    std::vector<OrientedBufferTurnsEveryPixelRow> rows;
    for (int o = 1; o <= 8; ++o) {
        for (bool disk : {false, true}) {
            rows.push_back(
                {"orientation " + std::to_string(o) + (disk ? " on disk" : ""), o, disk});
        }
    }

    ForEachRow(rows, CheckOrientedBufferTurnsEveryPixel);
}

TEST(JpegCodec, ShrinkKeepsIccDropsPrivateMetadata) {
    const TempFolder dir;
    const std::string icc = IccProfile();
    ASSERT_TRUE(!icc.empty());
    std::string jpeg = EncodeJpeg(TexturedImage(200, 100), 95);
    jpeg = WithSegment(jpeg, 0xFE, "secret comment");
    // The profile's segment starts with 14 bytes of its own: the name with its zero is 12, then
    // the piece's number and the number of pieces, here 1 of 1.
    jpeg = WithSegment(jpeg, 0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + icc);
    // Added last, so it stands first in the file, before the profile and the comment.
    jpeg = WithSegment(jpeg, 0xE1, ExifPayload(1, "SecretCam"));
    const std::string in = Write(dir, "camera.jpg", jpeg);
    const std::string out = (dir / "to-send.jpg");

    // With nothing kept, no Exif segment at all; by default the camera's
    // name is kept, in a block of our own, but not the position.
    for (const DetailsRule rule : {DetailsRule::Nothing, DetailsRule::DateAndCamera}) {
        const ShrinkResult r = ShrinkJpeg(in, out, 50, 50, rule);
        ASSERT_TRUE(r.ok()) << r.detail.c_str();
        // Only the camera may be reported: the fixture has no date, and its position must be left
        // out under both rules.
        EXPECT_EQ(r.kept, (KeptDetails{false, rule != DetailsRule::Nothing, false}));
        const std::string written = ReadBytes(out);
        std::string iccWritten;
        int exifSegments = 0;
        for (const Segment& s : Segments(written)) {
            ASSERT_TRUE(s.marker != 0xFE) << "comment copied";
            exifSegments += s.marker == 0xE1;
            if (s.marker == 0xE2 && s.payload.starts_with("ICC_PROFILE")) {
                // The 14-byte head of each piece is cut off and the rest joined in file order, so
                // the comparison holds however many segments the profile was split into.
                iccWritten += s.payload.substr(14);
            }
        }
        EXPECT_EQ(exifSegments, rule == DetailsRule::Nothing ? 0 : 1);
        ASSERT_EQ(iccWritten, icc);
        // Searched for in the whole file, not just in its Exif segment, so the name cannot have
        // slipped through anywhere else.
        EXPECT_EQ(Contains(written, "SecretCam"), rule != DetailsRule::Nothing);
        ASSERT_TRUE(!Contains(written, "secret comment"));
    }
}

struct ShrinkKeepsEveryColourLayoutRow {
    std::string name;
    std::string source;
    int components;
};

void CheckShrinkKeepsEveryColourLayout(const ShrinkKeepsEveryColourLayoutRow& row) {
    const TempFolder dir;
    const auto& source = row.source;
    const auto& components = row.components;
    const std::string in = source == "gray"
                               ? Write(dir, "gray.jpg", EncodeJpeg(Grey(TexturedImage(120, 80))))
                               : PhotosDir() + "/" + source;
    const std::string out = (dir / "kept.jpg");
    const ShrinkResult r = ShrinkJpeg(in, out, 50, 50);
    ASSERT_TRUE(r.ok()) << r.detail.c_str();
    const std::string written = ReadBytes(out);
    // A value no picture can have, so a file in which no frame header is found fails too.
    int sofComponents = -1;
    for (const Segment& s : Segments(written)) {
        if (s.marker >= 0xC0 && s.marker <= 0xC2) {
            // The frame header's payload is precision (1 byte), height (2), width (2), then the
            // number of components at index 5.
            sofComponents = std::uint8_t(s.payload[5]);
        }
    }
    ASSERT_EQ(sofComponents, components);
    // Colours survive: the result looks like the original scaled the same way
    // (the reader undoes the Adobe inversion, so a wrong one shows here).
    const Image original = DecodeJpeg(ReadBytes(in));
    const Image result = DecodeJpeg(ReadBytes(out));
    ASSERT_EQ(result.width, r.width);
    ASSERT_EQ(result.height, r.height);
    // The limit is loose enough for resampling and compression, while inverted or swapped colours
    // would differ by far more.
    ASSERT_TRUE(MeanDifference(result, Scaled(original, result.width, result.height)) < 12)
        << "colours changed";
}

TEST(JpegCodec, ShrinkKeepsEveryColourLayout) {
    std::vector<ShrinkKeepsEveryColourLayoutRow> rows;
    rows.push_back({"grayscale", "gray", 1});
    rows.push_back({"Adobe CMYK", "cmyk-150x103-adobe.jpg", 4});
    // YCbCr is shrunk plane by plane at each plane's own size.
    rows.push_back({"YCbCr 4:2:2", "sony-2560x1600-prog422-q90.jpg", 3});
    rows.push_back({"YCbCr 4:4:4", "olympus-2560x1600-444-q75.jpg", 3});

    ForEachRow(rows, CheckShrinkKeepsEveryColourLayout);
}

struct ShrinkNeverGrowsTheFileRow {
    std::string name;
    int sourceQuality;
    int percent;
    bool pureNoise;
};

void CheckShrinkNeverGrowsTheFile(const ShrinkNeverGrowsTheFileRow& row) {
    const TempFolder dir;
    const auto& sourceQuality = row.sourceQuality;
    const auto& percent = row.percent;
    const auto& pureNoise = row.pureNoise;
    Image picture = TexturedImage(160, 120, 99);
    if (pureNoise) {
        // A fixed seed, and a generator whose output the C++ standard fixes, so the same noise is
        // tested on every machine. One 32-bit draw serves all three channels.
        std::mt19937 random(5);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t noise = random();
                picture.SetPixel(
                    x, y, {int(noise & 0xFF), int((noise >> 8) & 0xFF), int((noise >> 16) & 0xFF)});
            }
        }
    }
    const std::string in = Write(dir, "tight.jpg", EncodeJpeg(picture, sourceQuality));
    const std::string out = (dir / "not-bigger.jpg");
    const ShrinkResult r = ShrinkJpeg(in, out, percent, percent);
    ASSERT_TRUE(r.ok()) << r.detail.c_str();
    const auto outSize = fs::file_size(PathOf(out)), inSize = fs::file_size(PathOf(in));
    // Equal is allowed: a picture whose coefficients are copied cannot be counted on to lose a
    // single byte.
    ASSERT_TRUE(outSize <= inSize) << outSize << " > " << inSize;
}

TEST(JpegCodec, ShrinkNeverGrowsTheFile) {
    std::vector<ShrinkNeverGrowsTheFileRow> rows;
    for (int q : {20, 50, 85, 100}) {
        for (int p : {95, 100}) {
            rows.push_back(
                {"q" + std::to_string(q) + " source at " + std::to_string(p) + "%", q, p, false});
        }
    }
    // Re-encoding cannot beat this one at any quality: only copying the
    // coefficients keeps it from growing.
    rows.push_back({"q20 pure noise at 100%", 20, 100, true});

    ForEachRow(rows, CheckShrinkNeverGrowsTheFile);
}

TEST(JpegCodec, ShrinkRealPhonePhotoUpright) {
    const TempFolder dir;
    const std::string in = PhotosDir() + "/phone-4000x3000-orient3.jpg";
    const std::string out = (dir / "phone-37.jpg");
    const ShrinkResult r = ShrinkJpeg(in, out, 37, 37);
    ASSERT_TRUE(r.ok()) << r.detail.c_str();
    // 37 percent of 4000 x 3000 exactly. Turned half round, the picture keeps its sides, so the
    // size says nothing about whether it was turned; the pixels below do.
    ASSERT_EQ(r.width, 1480);
    ASSERT_EQ(r.height, 1110);

    // Compared, small, with the original turned upright (its tag says
    // orientation 3) and with it left as stored: it must match the first and
    // not the second.
    const Image result = Scaled(DecodeJpeg(ReadBytes(out)), 148, 111);
    const Image original = DecodeJpeg(ReadBytes(in));
    const Image upright = Scaled(Upright(original, 3), 148, 111);
    const Image stored = Scaled(original, 148, 111);
    const double toUpright = MeanDifference(result, upright);
    const double toStored = MeanDifference(result, stored);
    // Being close to the upright picture is not enough, as a picture that looks alike both ways
    // would pass. It must also lie three times as far from the stored one.
    ASSERT_TRUE(toUpright < 6 && toStored > 3 * toUpright)
        << "upright " << toUpright << ", stored " << toStored;
}

struct FailedShrinkLeavesOutputUntouchedRow {
    std::string name;
    std::string situation;
    Problem problem;
};

void CheckFailedShrinkLeavesOutputUntouched(const FailedShrinkLeavesOutputUntouchedRow& row) {
    const TempFolder dir;
    const auto& situation = row.situation;
    const auto& problem = row.problem;
    const std::string good = EncodeJpeg(TexturedImage(200, 150), 90);
    std::string in = Write(dir, "in.jpg", good);
    // Written in every row, also where the output is then pointed elsewhere, so the check on the
    // earlier result below can run for all of them.
    std::string out = Write(dir, "smaller.jpg", "the user's earlier result");
    if (situation == "damaged") {
        in = Write(dir, "in.jpg", good.substr(0, good.size() / 2));
    } else if (situation == "missing") {
        in = (dir / "nothing-here.jpg");
    } else if (situation == "folder") {
        out = (dir / "a-folder");
        ASSERT_TRUE(fs::create_directories(PathOf(out)));
    } else if (situation == "nofolder") {
        out = (dir / "no/such/folder/smaller.jpg");
    }
    // Taken once the row's fixtures are in place, so any difference afterwards was made by the
    // shrink.
    const Strings before = Names(dir);

    const ShrinkResult r = ShrinkJpeg(in, out, 50, 50);
    ASSERT_EQ(r.problem, problem);
    ASSERT_TRUE(!r.detail.empty());
    ASSERT_EQ(ReadBytes(dir / "smaller.jpg"), "the user's earlier result");
    // No temporary file left behind.
    ASSERT_EQ(Names(dir), before);
}

TEST(JpegCodec, FailedShrinkLeavesOutputUntouched) {
    std::vector<FailedShrinkLeavesOutputUntouchedRow> rows;
    rows.push_back({"damaged input", "damaged", Problem::Damaged});
    rows.push_back({"missing input", "missing", Problem::Missing});
    rows.push_back({"output is a folder", "folder", Problem::WriteFailed});
    rows.push_back({"output folder missing", "nofolder", Problem::WriteFailed});

    ForEachRow(rows, CheckFailedShrinkLeavesOutputUntouched);
}

TEST(JpegCodec, ShrinkReplacesSymlinkNotItsTarget) {
    const TempFolder dir;
    const std::string in = Write(dir, "in.jpg", EncodeJpeg(TexturedImage(200, 150), 90));
    const std::string elsewhere = Write(dir, "elsewhere.txt", "not to be written through");
    const std::string out = (dir / "smaller.jpg");
    std::error_code linked;
    // With an error code the call does not throw, so a system that forbids links skips the test
    // instead of failing it.
    fs::create_symlink(PathOf(elsewhere), PathOf(out), linked);
    if (linked)
        GTEST_SKIP() << "this system lets no one make a symbolic link here: " << linked.message();

    const ShrinkResult r = ShrinkJpeg(in, out, 50, 50);
    ASSERT_TRUE(r.ok()) << r.detail.c_str();
    // The file the link pointed at keeps its text, so the picture was not written through the
    // link.
    ASSERT_EQ(ReadBytes(elsewhere), "not to be written through");
    // This looks at the entry itself without following it: the name must now be the picture, no
    // longer a link.
    ASSERT_TRUE(!fs::is_symlink(PathOf(out)));
    ASSERT_TRUE(MeasureJpeg(out).ok());
}
