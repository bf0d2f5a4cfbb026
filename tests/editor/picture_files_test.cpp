// The editor's picture files: each picture handed to the codec its content
// names, whatever the file is called.

#include "editor/picture_files.h"

#include <gtest/gtest.h>

#include <string>

#include "core/codec/sources/sources.h"
#include "editor/measure.h"
#include "native/temp_folder.h"
#include "support/images.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

std::string HeicHead() {
    return std::string(
               "\0\0\0\x18"
               "ftypheic\0\0\0\0mif1heic",
               24) +
           std::string(40, '\0');
}

// A 1 x 1 24-bit bitmap, as a pasted one is written: file header, info header, one row.
std::string OnePixelBmp() {
    std::string bmp("BM", 2);
    auto put = [&bmp](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.push_back(char((value >> (8 * i)) & 0xFF));
    };
    put(58, 4), put(0, 4), put(54, 4);                        // size, reserved, pixels at
    put(40, 4), put(1, 4), put(1, 4), put(1, 2), put(24, 2);  // info header, 1 x 1, 24 bits
    put(0, 4), put(4, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    put(0x2040C0, 3), put(0, 1);  // one pixel, its row padded to four bytes
    return bmp;
}

void ExpectSame(const jpeg::Measurement& got, const jpeg::Measurement& expected) {
    EXPECT_EQ(got.problem, expected.problem);
    EXPECT_EQ(got.detail, expected.detail);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
}

// A PNG, WebP or HEIF named .jpg goes to its own decoder: what the editor
// answers is that decoder's answer, for the Open and the size report alike.
TEST(PictureFiles, OtherFormatsGoToTheirDecoders) {
    TempFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        jpeg::Measurement (*probe)(const std::string&);
        jpeg::DecodedPicture (*decode)(const std::string&);
    } cases[] = {
        {"png", PngFile(), codec::ProbePng, codec::DecodePng},
        {"webp", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16) + std::string(32, '\0'),
         codec::ProbeWebp, codec::DecodeWebp},
        {"heic", HeicHead(), codec::ProbeHeif, codec::DecodeHeif},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".jpg");
        WriteBytes(path, c.bytes);
        editor::CodecFiles files;
        ExpectSame(files.Probe(path), c.probe(path));
        const jpeg::DecodedPicture decoded = c.decode(path);
        jpeg::Measurement fromDecode;
        fromDecode.problem = decoded.problem;
        fromDecode.detail = decoded.detail;
        fromDecode.width = decoded.ok() ? decoded.width : 0;
        fromDecode.height = decoded.ok() ? decoded.height : 0;
        ExpectSame(editor::MeasurePicture(path), fromDecode);
        const jpeg::ShrinkResult shrunk = files.Shrink(path, folder / "out.jpg", 50, 50);
        EXPECT_EQ(shrunk.ok(), decoded.ok());
        if (!decoded.ok()) {
            EXPECT_EQ(shrunk.detail, decoded.detail);
        }
    }
}

// JPEGs and every format still refused keep the JPEG codec's answers.
TEST(PictureFiles, JpegsAndRefusedFormatsKeepTheCodecsAnswers) {
    TempFolder folder;
    const std::string jpeg = folder / "photo.png";  // a JPEG, whatever its name
    WriteBytes(jpeg, EncodeJpeg(TexturedImage(96, 64)));
    const std::string gif = folder / "picture.jpg";
    WriteBytes(gif, std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01"
                                "\0\0\x02\x02D\x01\0;",
                                35));
    editor::CodecFiles files;
    ExpectSame(files.Probe(jpeg), jpeg::ProbeJpeg(jpeg));
    EXPECT_EQ(editor::MeasureAnswer(jpeg), "size 96 64");
    const std::string out = folder / "out.jpg", again = folder / "again.jpg";
    ASSERT_TRUE(files.Shrink(jpeg, out, 50, 50).ok());
    ASSERT_TRUE(jpeg::ShrinkJpeg(jpeg, again, 50, 50).ok());
    EXPECT_EQ(ReadBytes(out), ReadBytes(again));

    EXPECT_EQ(editor::MeasureAnswer(gif),
              "refused not-jpeg the file is not a JPEG picture; it seems to be a GIF picture");
    EXPECT_EQ(files.ShrinkToSize(gif, out, 1, 1).detail,
              "the file is not a JPEG picture; it seems to be a GIF picture");
    // A bitmap is read only under the ".bmp" name a pasted one is written
    // under; a BMP picked under a photo's name is refused as before.
    const std::string bmp = folder / "screen.jpg", pasted = folder / "Pasted picture.bmp";
    WriteBytes(bmp, OnePixelBmp());
    WriteBytes(pasted, OnePixelBmp());
    EXPECT_EQ(editor::MeasureAnswer(bmp),
              "refused not-jpeg the file is not a JPEG picture; it seems to be a BMP picture");
    EXPECT_EQ(editor::MeasureAnswer(pasted), "size 1 1");
    EXPECT_TRUE(files.Shrink(pasted, out, 50, 50).ok());

    EXPECT_EQ(editor::MeasureAnswer(folder / "missing.jpg"),
              "refused missing the file does not exist");
}

}  // namespace
