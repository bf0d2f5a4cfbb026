// What leaves with a picture, as another program reads it: every fixture of
// tests/data/metadata shrunk by the editor's own codec files under each
// rule, then read back with exiftool. The fixtures carry all a camera or
// phone may write about a picture and the people in it; the results may
// hold the date and camera, the position where asked, and nothing else.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/picture_files.h"
#include "native/temp_folder.h"

using namespace pixcinch;

namespace {

// exiftool's "[group] tag : value" lines for a file, or why there are none.
std::string ExifToolLines(const std::string& path) {
    const std::string command = "exiftool -a -G1 -s -n -struct '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "cannot start exiftool";
    std::string lines;
    std::array<char, 4096> buffer;
    while (std::fgets(buffer.data(), int(buffer.size()), pipe))
        lines += buffer.data();
    const int status = pclose(pipe);
    return status == 0 ? lines : "exiftool failed (" + std::to_string(status) + "): " + lines;
}

bool Has(const std::string& lines, const std::string& text) {
    return lines.find(text) != std::string::npos;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(MetadataExifTool, OnlyWhatTheRuleKeepsLeavesWithThePicture) {
    // No skipping: the setup script installs exiftool wherever the tests run.
    ASSERT_TRUE(Has(ExifToolLines("-ver"), "12") || Has(ExifToolLines("-ver"), "13"))
        << "exiftool is needed (Debian: libimage-exiftool-perl, see scripts/setup-debian.sh)";
    const std::string fixtures = PIXCINCH_METADATA_FIXTURES;
    const struct {
        const char* file;
        int width, height;  // the upright result at 50 %
        bool ownSize;       // also shrunk to its own size (a JPEG may then be copied)
    } pictures[] = {
        {"everything.jpg", 16, 24, true},    // stored 48 x 32, orientation 6
        {"everything.heic", 24, 16, false},  // HEIF turns by its own properties only
        {"everything.png", 24, 16, false},
        {"everything.webp", 24, 16, false},
    };
    const DetailsRule rules[] = {DetailsRule::DateAndCamera, DetailsRule::AlsoLocation,
                                 DetailsRule::Nothing};
    for (const auto& picture : pictures) {
        for (const DetailsRule rule : rules) {
            for (const bool ownSize : {false, true}) {
                if (ownSize && !picture.ownSize)
                    continue;
                SCOPED_TRACE(std::string(picture.file) + " rule " + std::to_string(int(rule)) +
                             (ownSize ? " at its own size" : " at 50 %"));
                const pixcinch::testing::TempFolder dir;
                const std::string out = dir / "sent.jpg";
                editor::CodecFiles files(rule);
                const std::string in = fixtures + "/" + picture.file;
                const jpeg::ShrinkResult result =
                    ownSize ? files.ShrinkToSize(in, out, 2 * picture.width, 2 * picture.height)
                            : files.Shrink(in, out, 50, 50);
                ASSERT_TRUE(result.ok()) << result.detail;
                const std::string lines = ExifToolLines(out);
                ASSERT_TRUE(Has(lines, "[File]")) << lines;

                const bool keeps = rule != DetailsRule::Nothing;
                const bool located = rule == DetailsRule::AlsoLocation;
                EXPECT_EQ(Has(lines, "DateTimeOriginal                : 2024:06:01 14:03:59"),
                          keeps)
                    << lines;
                EXPECT_EQ(Has(lines, "OffsetTimeOriginal              : +02:00"), keeps);
                EXPECT_EQ(Has(lines, "[IFD0]          Make                            : PixTest"),
                          keeps);
                EXPECT_EQ(Has(lines, "[IFD0]          Model                           : Model 7"),
                          keeps);
                EXPECT_EQ(Has(lines, "[GPS]           GPSLatitude                     : 48.85"),
                          located);
                EXPECT_EQ(Has(lines, "[GPS]           GPSLongitudeRef                 : E"),
                          located);
                EXPECT_EQ(Has(lines, "[GPS]           GPSAltitude                     : 35"),
                          located);
                EXPECT_EQ(result.kept, (KeptDetails{keeps, keeps, located}));

                // Never: the thumbnail, maker notes, serial numbers, names,
                // XMP (with its position, places and named faces), IPTC, the
                // GPS time and place name, a second orientation.
                for (const char* never :
                     {"[IFD1]", "Thumbnail", "MakerNote", "SerialNumber", "OwnerName", "Artist",
                      "Copyright", "Software", "  ModifyDate", "[XMP", "Region", "[IPTC",
                      "[Photoshop]", "City", "Location", "GPSTimeStamp", "GPSDateStamp",
                      "GPSAreaInformation", "Orientation"}) {
                    EXPECT_FALSE(Has(lines, never)) << never << " left with the picture:\n"
                                                    << lines;
                }
                const std::string bytes = FileBytes(out);
                for (const char* text : {"Jane Secret", "Montmartre", "Paris", "SECRETMAKERNOTE",
                                         "SN-123456", "SecretEditor"})
                    EXPECT_FALSE(Has(bytes, text)) << text;
                // The pixels are upright: its size is the one shown.
                EXPECT_TRUE(
                    Has(lines, "ImageWidth                      : " +
                                   std::to_string(ownSize ? 2 * picture.width : picture.width)))
                    << lines;
                EXPECT_TRUE(
                    Has(lines, "ImageHeight                     : " +
                                   std::to_string(ownSize ? 2 * picture.height : picture.height)));
            }
        }
    }
}
