/*
 * Builds small picture files byte by byte, has the real editor program measure them and checks the
 * texts, colours and reasons in the resulting column report. Most tests write a fixture into a
 * temporary folder, call the local MeasureColumn with thresholds and a file system, and compare
 * the report or its refusal. The tests that measure need the pixcinch-editor program, found
 * through PIXCINCH_BIN_DIR. The last test starts no process and gives answer texts straight to the
 * reader of the editor's protocol.
 */
#include "core/report/size_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/editor_protocol/measure_reader.h"
#include "core/platform/editor_channel.h"
#include "core/rules/thresholds.h"
#include "native/temp_folder.h"
#include "platform/posix/editor_process.h"
#include "platform/posix/posix_file_system.h"
#include "support/images.h"
#include "support/strings.h"
#include "support/table.h"

using namespace pixcinch;
using namespace pixcinch::testing;
namespace fs = std::filesystem;

namespace {

// The editor program itself measures, locked down, as it does for the window.
class EditorProgram final : public EditorLauncher {
public:
    Result<std::shared_ptr<EditorChannel>> StartEditor(const std::string&,
                                                       const std::string&) override {
        return Status::Failure("not in this test");
    }
    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string&, const ShrinkTarget&, const std::string&,
        std::function<void(const Result<PredictedRun>&)>) override {
        return nullptr;
    }
    // Passes the program's output on unread; judging whether it is a proper answer is left to the
    // caller. Without PIXCINCH_BIN_DIR the program is looked for in the current folder.
    Result<std::string> MeasureInEditor(const std::string& picture) override {
        const char* bin = std::getenv("PIXCINCH_BIN_DIR");
        const Result<posix::FinishedProgram> run = posix::RunToEnd(
            std::string(bin ? bin : ".") + "/pixcinch-editor", {"--measure", picture}, 60000, 4096);
        if (!run)
            return run.status();
        return run->output;
    }
};

// Supplies the editor, so that tests pass only what they vary: the picture, the thresholds and the
// file system.
Result<ColumnReport> MeasureColumn(const std::string& path, const Thresholds& thresholds,
                                   const FileSystem& files) {
    EditorProgram editor;
    return pixcinch::MeasureColumn(editor, path, thresholds, files);
}

// For helpers that return a value: the ASSERT macros of GoogleTest work only in functions
// returning void. Aborting also keeps a broken fixture from looking like a failure of the code
// under test.
[[noreturn]] void Fatal(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// A JPEG of a smooth gradient.
std::string Gradient(int width, int height, int quality = 50) {
    // Red follows x and green follows y in integer steps: 640 pixels wide, red runs from 0 to 639
    // * 255 / 640 = 254. So smooth a picture encodes small, which JpegOfExactly needs, as it can
    // add bytes but not take any away.
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, {x * 255 / width, y * 255 / height, 128});
    return EncodeJpeg(image, quality);
}

// A JPEG of the given pixel size and exactly `size` bytes: the encoded
// picture, padded with comment segments right after its start marker.
std::string JpegOfExactly(int width, int height, std::int64_t size) {
    const std::string encoded = Gradient(width, height);
    std::int64_t missing = size - std::int64_t(encoded.size());
    // Four bytes is the shortest comment segment, a marker and a length with no text, so a smaller
    // gap cannot be filled.
    if (missing < 4)
        Fatal("the encoded fixture is too large to pad to " + std::to_string(size) + " bytes");
    std::string padding;
    while (missing > 0) {
        // A segment is its 2-byte marker, a 2-byte length and up to 65533 bytes.
        std::int64_t segment = std::min<std::int64_t>(missing, 65537);
        // Never leaves a rest of 1 to 3 bytes, which no segment could fill. With 65539 bytes
        // missing, a full segment of 65537 would leave 2; shortened to 65533 it leaves 6, which
        // the next round fills exactly.
        if (missing - segment > 0 && missing - segment < 4)
            segment -= 4;
        // The length counts its own two bytes but not the marker, and is written high byte first.
        // A 6-byte segment has length 4 and holds two letters; the largest, 65537 bytes, has
        // length 65535, the most two bytes can hold.
        const int length = int(segment - 2);
        padding += char(0xFF);
        padding += char(0xFE);
        padding += char(length >> 8);
        padding += char(length & 0xFF);
        padding += std::string(std::size_t(length - 2), 'c');
        missing -= segment;
    }
    return encoded.substr(0, 2) + padding + encoded.substr(2);
}

// An APP1 segment holding an Exif block with nothing but the orientation.
std::string ExifOrientation(int orientation) {
    // The size of 24 must be given, and must match the literal: it has zero bytes inside, and
    // without a size the string would end right after "Exif".
    std::string exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(orientation);
    exif += std::string(7, '\0');  // the value's other byte, padding, no next IFD
    // The block is 24 + 1 + 7 = 32 bytes, so the length is 34, counting its own two bytes but not
    // the marker in front.
    const int length = int(exif.size()) + 2;
    return std::string("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif;
}

// Reads the file back, so a failed or partial write stops the run here and is not taken for a
// measuring problem.
std::string WriteFixture(const TempFolder& dir, const std::string& name,
                         const std::string& content) {
    const std::string path = dir / name;
    WriteBytes(path, content);
    if (ReadBytes(path) != content)
        Fatal("cannot write " + path);
    return path;
}

Thresholds Defaults() {
    Thresholds thresholds;
    if (!ApplyThresholds(thresholds, DefaultThresholdTexts()))
        Fatal("the default texts do not apply");
    return thresholds;
}

// The real file system, except that sizes cannot be read: the file vanished
// between measuring the picture and asking its size.
class SizelessFileSystem final : public FileSystem {
public:
    bool FileExists(const std::string& path) const override { return real.FileExists(path); }
    PathKind KindOf(const std::string& path) const override { return real.KindOf(path); }
    Status RemoveFilesMatching(const std::string& folder,
                               const std::vector<std::string>& patterns) override {
        return real.RemoveFilesMatching(folder, patterns);
    }
    Status DeleteFile(const std::string& path) override { return real.DeleteFile(path); }
    // The one call that does not reach the real file system. Its reason carries the path, as
    // FileSizeFailureIsReported looks for the path in the report's reason.
    Result<std::int64_t> FileSize(const std::string& path) const override {
        return Status::Failure("Cannot find \"" + path + "\"");
    }
    Status RenameFile(const std::string& from, const std::string& to) override {
        return real.RenameFile(from, to);
    }
    Status ReplaceFile(const std::string& from, const std::string& to) override {
        return real.ReplaceFile(from, to);
    }
    Status CreateFolder(const std::string& path) override { return real.CreateFolder(path); }
    Status RemoveEmptyFolder(const std::string& path) override {
        return real.RemoveEmptyFolder(path);
    }

private:
    PosixFileSystem real;
};

}  // namespace

struct ColumnAgainstTheDefaultsRow {
    std::string name;
    int width;
    int height;
    std::int64_t bytes;
    IndicatorColor widthColor;
    IndicatorColor heightColor;
    IndicatorColor sizeColor;
    // In the order width, height, file size, as the check lines them up.
    std::vector<std::string> why;
};

void CheckColumnAgainstTheDefaults(const ColumnAgainstTheDefaultsRow& row) {
    const auto& width = row.width;
    const auto& height = row.height;
    const auto& bytes = row.bytes;
    const auto& widthColor = row.widthColor;
    const auto& heightColor = row.heightColor;
    const auto& sizeColor = row.sizeColor;
    const auto& why = row.why;
    TempFolder dir;
    const std::string path = WriteFixture(dir, "photo.jpg", JpegOfExactly(width, height, bytes));
    // Confirms the padding first: one byte too many or too few would move a row across a colour
    // limit.
    ASSERT_EQ(std::int64_t(fs::file_size(PathOf(path))), bytes);

    const Result<ColumnReport> report = MeasureColumn(path, Defaults(), PosixFileSystem());

    ASSERT_TRUE(report) << report.reason().c_str();
    ASSERT_EQ(report->width.text, std::to_string(width));
    ASSERT_EQ(report->height.text, std::to_string(height));
    ASSERT_EQ(report->fileSize.text, std::to_string(bytes));
    ASSERT_EQ(report->width.color, widthColor);
    ASSERT_EQ(report->height.color, heightColor);
    ASSERT_EQ(report->fileSize.color, sizeColor);
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its own arguments.
    ASSERT_EQ((Strings{report->width.why, report->height.why, report->fileSize.why}), why);
}

TEST(SizeReport, ColumnAgainstTheDefaults) {
    std::vector<ColumnAgainstTheDefaultsRow> rows;
    const auto G = IndicatorColor::Green;
    const auto Y = IndicatorColor::Yellow;
    const auto R = IndicatorColor::Red;
    // One pixel or byte past each upper limit of 800, 600 and 100000 is red. The next row sits
    // exactly on the lower limits, which still count as green.
    rows.push_back({"just above red", 801, 601, 100001LL, R, R, R,
                    Strings{"above 800", "above 600", "above 100000"}});
    rows.push_back(
        {"at green", 640, 480, 40000LL, G, G, G, Strings{"up to 640", "up to 480", "up to 40000"}});
    // Each value is coloured by itself: 641 is over 640 and yellow, while 480 is still on its
    // limit and green.
    rows.push_back(
        {"just above green", 641, 480, 40001LL, Y, G, Y,
         Strings{"above 640 and up to 800", "up to 480", "above 40000 and up to 100000"}});

    ForEachRow(rows, CheckColumnAgainstTheDefaults);
}

// The thresholds are those passed in now, not some earlier copy.
TEST(SizeReport, ColumnAgainstZeroThresholds) {
    TempFolder dir;
    const std::string path = WriteFixture(dir, "photo.jpg", JpegOfExactly(16, 8, 4000));
    const Result<ColumnReport> report = MeasureColumn(path, Thresholds(), PosixFileSystem());
    ASSERT_TRUE(report) << report.reason().c_str();
    // With the default thresholds 16, 8 and 4000 would all be green, so red here shows that the
    // zero thresholds passed in were used.
    ASSERT_EQ(report->width.color, IndicatorColor::Red);
    ASSERT_EQ(report->height.color, IndicatorColor::Red);
    ASSERT_EQ(report->fileSize.color, IndicatorColor::Red);
    ASSERT_EQ(report->fileSize.why, std::string("above 0"));
}

// The kind picks the file to be made, the problem must appear in the reason, and notMeant must
// not, in upper or lower case.
struct UnmeasurableFileIsNamedWithItsProblemRow {
    std::string name;
    std::string kind;
    std::string problem;
    std::string notMeant;
};

void CheckUnmeasurableFileIsNamedWithItsProblem(
    const UnmeasurableFileIsNamedWithItsProblemRow& row) {
    const auto& kind = row.kind;
    const auto& problem = row.problem;
    const auto& notMeant = row.notMeant;
    TempFolder dir;
    const std::string path = dir / "holiday photo.jpg";
    const std::string whole = Gradient(320, 240, 90);
    // The kind "missing" matches no branch, so nothing is written and the path does not exist.
    if (kind == "empty")
        WriteFixture(dir, "holiday photo.jpg", {});
    else if (kind == "gif")
        // A 1x1 GIF, a format the editor does not open (a PNG goes to its decoder).
        WriteFixture(dir, "holiday photo.jpg",
                     std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01"
                                 "\0\0\x02\x02D\x01\0;",
                                 35));
    else if (kind == "text")
        WriteFixture(dir, "holiday photo.jpg", "Dear Ann,\nthe photos are attached.\n");
    else if (kind == "byte")
        WriteFixture(dir, "holiday photo.jpg", "\xd8");
    else if (kind == "junk")
        WriteFixture(dir, "holiday photo.jpg",
                     std::string("\xff\xd8", 2) + std::string(200, 'x') + "\x01\x02");
    else if (kind == "truncated")
        WriteFixture(dir, "holiday photo.jpg", whole.substr(0, whole.size() / 2));
    else if (kind == "huge") {
        std::string huge = whole;
        // If the frame header's marker is not found, the cast turns npos into -1 and the next
        // check stops the row before anything is overwritten.
        const int sof = int(huge.find(std::string("\xff\xc0", 2)));
        ASSERT_TRUE(sof > 0);
        // Skips the marker (2 bytes), the length (2) and the sample precision (1) to reach height
        // and width, two bytes each. Filling all four with 0xFF claims 65535 x 65535 while the
        // picture data stays that of 320 x 240.
        huge.replace(sof + 5, 4, std::string("\xff\xff\xff\xff", 4));
        WriteFixture(dir, "holiday photo.jpg", huge);
    } else if (kind == "folder") {
        ASSERT_TRUE(fs::create_directory(PathOf(path)));
    }

    const Result<ColumnReport> report = MeasureColumn(path, Defaults(), PosixFileSystem());

    ASSERT_TRUE(!report);
    const std::string& reason = report.reason();
    ASSERT_TRUE(Contains(reason, path)) << reason;
    ASSERT_TRUE(Contains(reason, problem)) << reason;
    ASSERT_TRUE(!ContainsNoCase(reason, notMeant)) << reason;
    // Each cause is said once in the window's words, and at most once more
    // in what the editor found, which is marked as such.
    const Strings words = Split(problem, ' ');
    // The first two words stand for the cause, "ends too" for "ends too soon"; the minimum keeps a
    // one-word problem such as "empty" within the list.
    const std::string cause =
        Join(Strings(words.begin(), words.begin() + std::min<std::size_t>(2, words.size())), " ");
    const std::size_t details = reason.find("\n\nDetails: ");
    // Without details the position is npos and substr takes the whole reason, so the limit of one
    // mention then covers all of it.
    ASSERT_TRUE(CountNoCase(reason.substr(0, details), cause) <= 1) << reason;
    if (details != std::string::npos) {
        ASSERT_TRUE(CountNoCase(reason.substr(details), cause) == 1) << reason;
    }
}

TEST(SizeReport, UnmeasurableFileIsNamedWithItsProblem) {
    std::vector<UnmeasurableFileIsNamedWithItsProblemRow> rows;
    // A control character not expected in any reason, for rows that have no unwanted word to rule
    // out.
    const std::string noCause = "\x01";
    rows.push_back({"missing", "missing", "does not exist", noCause});
    rows.push_back({"empty", "empty", "empty", noCause});
    rows.push_back({"GIF named .jpg", "gif", "not a JPEG picture; it seems to be a GIF", noCause});
    rows.push_back(
        {"text named .jpg", "text", "not a JPEG picture; it seems to be a text", noCause});
    // The rows from here to "huge" also rule out a misleading or technical word: a lone binary
    // byte must not be called text, nor a damaged header be explained by its "marker".
    rows.push_back({"one binary byte", "byte", "not a JPEG picture", "text"});
    rows.push_back({"start marker, then junk", "junk", "header is damaged: stray bytes", "marker"});
    rows.push_back({"truncated", "truncated", "ends too soon", "Premature end"});
    rows.push_back({"65535 x 65535", "huge", "at most 65,500 pixels wide and high", "memory"});
    rows.push_back({"folder named .jpg", "folder", "folder", noCause});

    ForEachRow(rows, CheckUnmeasurableFileIsNamedWithItsProblem);
}

struct OrientationTurnsTheColumnRow {
    std::string name;
    int orientation;
    std::string width;
    std::string height;
    IndicatorColor widthColor;
    IndicatorColor heightColor;
};

void CheckOrientationTurnsTheColumn(const OrientationTurnsTheColumnRow& row) {
    const auto& orientation = row.orientation;
    const auto& width = row.width;
    const auto& height = row.height;
    const auto& widthColor = row.widthColor;
    const auto& heightColor = row.heightColor;
    TempFolder dir;
    // The orientation segment goes in right after the 2-byte start marker. The stored pixels stay
    // 600 x 801 in every row, so only the orientation can change the column.
    const std::string stored = Gradient(600, 801);
    const std::string path = WriteFixture(
        dir, "phone.jpg", stored.substr(0, 2) + ExifOrientation(orientation) + stored.substr(2));

    const Result<ColumnReport> report = MeasureColumn(path, Defaults(), PosixFileSystem());

    ASSERT_TRUE(report) << report.reason().c_str();
    ASSERT_EQ(report->width.text, width);
    ASSERT_EQ(report->height.text, height);
    ASSERT_EQ(report->width.color, widthColor);
    ASSERT_EQ(report->height.color, heightColor);
}

TEST(SizeReport, OrientationTurnsTheColumn) {
    std::vector<OrientationTurnsTheColumnRow> rows;
    const auto G = IndicatorColor::Green;
    const auto Y = IndicatorColor::Yellow;
    const auto R = IndicatorColor::Red;
    // Stored 600 x 801.
    rows.push_back({"1, upright", 1, "600", "801", G, R});
    // A half turn keeps the sides: width 600 is within 640 and green, height 801 is above 600 and
    // red.
    rows.push_back({"3, upside down", 3, "600", "801", G, R});
    // A quarter turn swaps the sides before they are coloured: width 801 is above 800 and red,
    // height 600 is above 480 but not above 600 and so yellow.
    for (int o : {5, 6, 7, 8})
        rows.push_back({std::to_string(o) + ", quarter turn", o, "801", "600", R, Y});

    ForEachRow(rows, CheckOrientationTurnsTheColumn);
}

// The picture itself can be measured; only its size in bytes cannot be read. That must fail the
// whole report, not give a column with a gap.
TEST(SizeReport, FileSizeFailureIsReported) {
    TempFolder dir;
    const std::string path = WriteFixture(dir, "photo.jpg", JpegOfExactly(16, 8, 4000));
    const Result<ColumnReport> report = MeasureColumn(path, Defaults(), SizelessFileSystem());
    ASSERT_TRUE(!report);
    ASSERT_TRUE(Contains(report.reason(), path)) << report.reason();
}

// The answer comes from a process that parsed a picture from anywhere: only
// what the protocol allows is believed.
TEST(SizeReport, OnlyAWellFormedAnswerIsBelieved) {
    // Both ends of the range are covered: 65535 is accepted, 0 and 65536 are refused. An accepted
    // reason is shown as a sentence, with a capital and a full stop added to "the picture is
    // damaged", and a refusal without text gets wording for its kind.
    const struct {
        const char* name;
        std::string answer;
        const char* result;  // "W x H", or a part of the refusal
    } rows[] = {
        {"a size", "size 640 480\n", "640 x 480"},
        {"the largest sides", "size 65535 65535\n", "65535 x 65535"},
        {"a reason", "refused damaged the picture is damaged\n", "\n\nThe picture is damaged."},
        {"no reason", "refused empty\n", "The file is empty."},
        {"a reason beyond ASCII", "refused other \xc3\xa9t\xc3\xa9\n", "\xc3\xa9t\xc3\xa9."},
        {"zero", "size 0 5\n", "makes no sense"},
        {"too wide", "size 65536 1\n", "makes no sense"},
        {"negative", "size 12 -3\n", "makes no sense"},
        {"leading zero", "size 012 3\n", "makes no sense"},
        {"a third number", "size 1 2 3\n", "makes no sense"},
        {"an exponent", "size 1e3 2\n", "makes no sense"},
        {"an unknown kind", "refused bogus text\n", "makes no sense"},
        {"not UTF-8", "refused other \xff\xfe\n", "makes no sense"},
        {"an overlong form", "refused other \xc0\xafx\n", "makes no sense"},
        {"a surrogate", "refused other \xed\xa0\x80\n", "makes no sense"},
        {"cut in a character", "refused other \xe2\x82\n", "makes no sense"},
        {"a terminal escape", "refused other \x1b[2J\n", "makes no sense"},
        {"two lines", "size 1 1\nsize 2 2\n", "makes no sense"},
        {"too long", "refused other " + std::string(2000, 'a') + "\n", "makes no sense"},
        {"nothing", "", "makes no sense"},
        {"something else", "ok\n", "makes no sense"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Result<PictureSize> size =
            editor_protocol::ReadMeasureAnswer("/p/photo.jpg", row.answer);
        // Brings a size and a refusal into one text, so a single expected string serves both kinds
        // of row.
        const std::string seen =
            size ? std::to_string(size->width) + " x " + std::to_string(size->height)
                 : size.reason();
        // EXPECT and not ASSERT, so one wrong answer does not keep the remaining rows from being
        // checked.
        EXPECT_TRUE(Contains(seen, row.result)) << seen;
        if (!size) {
            // Whether the editor refused the picture or its answer made no sense, the reason must
            // open by naming the file.
            EXPECT_TRUE(seen.starts_with("\"/p/photo.jpg\" cannot be measured.")) << seen;
        }
    }
}
