// JPEGs whose colours are not sRGB, shrunk by the editor's picture files
// under the editor's own lock-down: the patches of each fixture
// (tests/data/jpeg-colour) must come out as the sRGB colours they show, the
// new picture carrying no profile; JPEGs already in sRGB must come out byte
// for byte as the JPEG codec writes them; and a preview must show the colours
// the shrink writes.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/codec/colour.h"
#include "core/editor_protocol/pixel_answer.h"
#include "core/jpeg/decoded_picture.h"
#include "core/jpeg/jpeg_codec.h"
#include "core/jpeg/shrink_decoded.h"
#include "editor/picture_files.h"
#include "editor/pixels.h"
#include "native/temp_folder.h"
#include "support/images.h"
#include "support/locked_child.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

const std::string kFixtures = PIXCINCH_FIXTURES;
const std::string kPhotos = PIXCINCH_PHOTOS;
const std::string kP3Profile = PIXCINCH_P3_PROFILE;

struct Case {
    const char* fixture;
    int width, height;  // of the new picture, upright, at 100 %
    Rgb first, second;  // the patches' colours: left and right, or top and bottom
    int tolerance;
    bool profileKept;  // the codec's own path, which keeps the picture's profile
};

// Display P3 (201, 60, 40) is sRGB (219, 41, 23); the CMYK patches were
// separated from sRGB (180, 100, 60) and (60, 120, 170), through the press
// profile or, for the one that carries it, an uncoated press's.
const Case kCases[] = {
    {"p3-red.jpg", 32, 16, {219, 41, 23}, {255, 255, 255}, 2, false},
    {"p3-red-orientation-6.jpg", 16, 32, {219, 41, 23}, {255, 255, 255}, 2, false},
    {"ycck-no-profile.jpg", 32, 16, {180, 100, 60}, {60, 120, 170}, 6, false},
    {"ycck-uncoated-profile.jpg", 32, 16, {180, 100, 60}, {60, 120, 170}, 6, false},
    {"cmyk-adobe-no-profile.jpg", 32, 16, {180, 100, 60}, {60, 120, 170}, 6, false},
    {"cmyk-plain-no-profile.jpg", 32, 16, {180, 100, 60}, {60, 120, 170}, 6, false},
    // A profile whose chunks do not check out is no profile: the values are
    // sent as they are. So is one lcms2 cannot read, which stays with them.
    {"p3-red-icc-chunk-broken.jpg", 32, 16, {201, 60, 40}, {255, 255, 255}, 2, false},
    {"p3-red-icc-garbage.jpg", 32, 16, {201, 60, 40}, {255, 255, 255}, 2, true},
};

std::string OutputFor(const std::string& work, std::size_t i) {
    return work + "/out-" + std::to_string(i) + ".jpg";
}

// Shrinks every case at 100 % in a locked child, which says on its standard
// output "ok" or the failure's words, a line a case.
std::string ShrunkLockedDown(const std::string& work, int& status) {
    std::vector<std::string> files;
    for (const Case& c : kCases)
        files.push_back(kFixtures + "/" + c.fixture);
    return pixcinch::testing::LockedChildSays(
        files, work,
        [&files, &work] {
            editor::CodecFiles codec;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const jpeg::ShrinkResult result =
                    codec.Shrink(files[i], OutputFor(work, i), 100, 100);
                std::printf("%s\n", result.ok() ? "ok" : result.detail.c_str());
            }
        },
        status);
}

void ExpectNear(Rgb got, Rgb expected, int tolerance) {
    EXPECT_NEAR(got.r, expected.r, tolerance);
    EXPECT_NEAR(got.g, expected.g, tolerance);
    EXPECT_NEAR(got.b, expected.b, tolerance);
}

TEST(JpegColour, PatchesComeOutAsTheSrgbColoursTheyShow) {
    TempFolder work;
    int status = 0;
    const std::string said = ShrunkLockedDown(work.path().string(), status);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: the lock-down is missing";
    std::string expected;
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        expected += "ok\n";
    ASSERT_EQ(said, expected);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.fixture);
        const std::string bytes = ReadBytes(OutputFor(work.path().string(), i));
        EXPECT_EQ(bytes.find("ICC_PROFILE") != std::string::npos, c.profileKept);
        const Image shrunk = DecodeJpeg(bytes);
        ASSERT_EQ(shrunk.width, c.width);
        ASSERT_EQ(shrunk.height, c.height);
        ASSERT_EQ(shrunk.channels, 3);
        const bool across = c.width > c.height;
        ExpectNear(shrunk.Pixel(across ? 8 : 8, across ? 8 : 8), c.first, c.tolerance);
        ExpectNear(shrunk.Pixel(across ? 24 : 8, across ? 8 : 24), c.second, c.tolerance);
    }
}

// What the window is shown of a P3 picture (the editor's --pixels answer,
// decoded at a smaller DCT scale where the room allows) has the colours the
// shrink of the same picture writes, upright as the shrink turns it.
TEST(JpegColour, PreviewsShowTheColoursTheShrinkWrites) {
    const struct {
        std::string path;
        int roomWidth, roomHeight;
        int width, height;  // of the preview
    } rows[] = {
        {kFixtures + "/p3-red.jpg", 400, 300, 32, 16},  // never enlarged
        {kFixtures + "/p3-red.jpg", 16, 16, 16, 8},
        // Upright 16 x 32, red on top; the quarter turn shows in the sizes.
        {kFixtures + "/p3-red-orientation-6.jpg", 64, 64, 16, 32},
        {kFixtures + "/p3-red-orientation-6.jpg", 8, 8, 4, 8},
#ifdef PIXCINCH_PNG_WEBP
        {PIXCINCH_PNG_WEBP "/p3-red.png", 64, 64, 4, 4},
        {PIXCINCH_PNG_WEBP "/p3-red.webp", 64, 64, 4, 4},
#endif
    };
    TempFolder work;
    editor::CodecFiles codec;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path + " in " + std::to_string(row.roomWidth));
        const std::string shrunkPath = work.path().string() + "/shrunk.jpg";
        ASSERT_TRUE(codec.Shrink(row.path, shrunkPath, 100, 100).ok());
        const Image shrunk = DecodeJpeg(ReadBytes(shrunkPath));

        std::ostringstream answer;
        ASSERT_EQ(editor::AnswerPixels(answer, row.path, row.roomWidth, row.roomHeight), 0);
        const std::string said = answer.str();
        const std::string header = editor_protocol::PixelHeader(row.width, row.height);
        ASSERT_EQ(said.substr(0, header.size()), header);
        Image preview(row.width, row.height);
        preview.pixels.assign(said.begin() + std::ptrdiff_t(header.size()), said.end());
        ASSERT_EQ(preview.pixels.size(), std::size_t(row.width * row.height * 3));

        // The middle of each patch: left and right, or top and bottom.
        const bool across = row.width > row.height;
        for (const double along : {0.25, 0.75}) {
            const double fx = across ? along : 0.5, fy = across ? 0.5 : along;
            const Rgb shown = preview.Pixel(int(fx * row.width), int(fy * row.height));
            SCOPED_TRACE("patch at " + std::to_string(along));
            ExpectNear(shown, shrunk.Pixel(int(fx * shrunk.width), int(fy * shrunk.height)), 2);
        }
    }
}

// Pictures without a profile and with the sRGB profiles cameras write (an
// sRGB-coded header of its own and the common 1998 one) keep the codec's
// own shrink: the same bytes as ShrinkJpeg.
TEST(JpegColour, SrgbAndUnprofiledJpegsKeepTheCodecsBytes) {
    TempFolder folder;
    editor::CodecFiles codec;
    for (const char* photo : {"canon-1920x1280-q98.jpg", "olympus-2560x1600-444-q75.jpg",
                              "sony-2560x1600-prog422-q90.jpg"}) {
        SCOPED_TRACE(photo);
        const std::string input = kPhotos + "/" + photo;
        const std::string viaEditor = folder / "editor.jpg", viaCodec = folder / "codec.jpg";
        ASSERT_TRUE(codec.Shrink(input, viaEditor, 20, 20).ok());
        ASSERT_TRUE(jpeg::ShrinkJpeg(input, viaCodec, 20, 20).ok());
        EXPECT_TRUE(ReadBytes(viaEditor) == ReadBytes(viaCodec));
        ASSERT_TRUE(codec.ShrinkToSize(input, viaEditor, 300, 200).ok());
        ASSERT_TRUE(jpeg::ShrinkJpegToSize(input, viaCodec, 300, 200).ok());
        EXPECT_TRUE(ReadBytes(viaEditor) == ReadBytes(viaCodec));
    }
}

// The JPEG with the profile in one APP2 chunk after its start marker.
std::string WithProfile(const std::string& jpeg, const std::string& icc) {
    std::string chunk = std::string("ICC_PROFILE\0\x01\x01", 14) + icc;
    const std::size_t length = chunk.size() + 2;
    chunk.insert(0, {'\xff', '\xe2', char(length >> 8), char(length & 0xff)});
    return jpeg.substr(0, 2) + chunk + jpeg.substr(2);
}

// A P3 picture large enough for several blocks and converting threads
// comes out as its decoded pixels, converted, do through the decoded
// picture's shrink: the same bytes, every time.
TEST(JpegColour, RowsTakeTheDecodedPicturesWay) {
    TempFolder folder;
    const std::string icc = ReadBytes(kP3Profile);
    const std::string plain = EncodeJpeg(TexturedImage(640, 480), 90);
    const std::string input = folder / "p3.jpg";
    WriteBytes(input, WithProfile(plain, icc));
    editor::CodecFiles codec;
    ASSERT_TRUE(codec.Shrink(input, folder / "first.jpg", 50, 50).ok());
    ASSERT_TRUE(codec.Shrink(input, folder / "second.jpg", 50, 50).ok());

    const Image decoded = DecodeJpeg(plain);
    jpeg::DecodedPicture picture;
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.rgb = decoded.pixels;
    picture.icc.assign(icc.begin(), icc.end());
    ASSERT_TRUE(codec::ToSrgb(picture).ok());
    ASSERT_TRUE(jpeg::ShrinkDecoded(picture, 1 << 30, folder / "decoded.jpg", 50, 50).ok());
    const std::string first = ReadBytes(folder / "first.jpg");
    EXPECT_TRUE(first == ReadBytes(folder / "second.jpg"));
    EXPECT_TRUE(first == ReadBytes(folder / "decoded.jpg"));
}

// A converted JPEG cut short is refused in the words the codec uses for it.
TEST(JpegColour, DamageIsToldAsTheCodecTellsIt) {
    TempFolder folder;
    const std::string p3 =
        WithProfile(EncodeJpeg(TexturedImage(640, 480), 90), ReadBytes(kP3Profile));
    const std::string cmyk = ReadBytes(kPhotos + "/cmyk-150x103-adobe.jpg");
    editor::CodecFiles codec;
    for (const std::string& whole : {p3, cmyk}) {
        const std::string cut = folder / "cut.jpg";
        WriteBytes(cut, whole.substr(0, whole.size() * 3 / 5));
        const jpeg::ShrinkResult got = codec.Shrink(cut, folder / "out.jpg", 50, 50);
        const jpeg::ShrinkResult codecs = jpeg::ShrinkJpeg(cut, folder / "out.jpg", 50, 50);
        EXPECT_FALSE(got.ok());
        EXPECT_EQ(got.problem, codecs.problem);
        EXPECT_EQ(got.detail, codecs.detail);
    }
}

}  // namespace
