#include "core/report/size_report.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "core/jpeg/jpeg_codec.h"
#include "core/platform/file_system.h"
#include "core/rules/thresholds.h"

namespace pixcinch {
namespace {

// One sentence: the codec's reason, which names the cause in the user's
// words, or a plain one for its kind of problem when it gave none.
std::string ProblemText(jpeg::Problem problem, const std::string& detail) {
    if (!detail.empty()) {
        std::string text = detail;
        if (static_cast<unsigned char>(text[0]) < 128)
            text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        return text + '.';
    }
    switch (problem) {
        case jpeg::Problem::Missing:
            return "The file does not exist.";
        case jpeg::Problem::Unreadable:
            return "The file cannot be read.";
        case jpeg::Problem::Empty:
            return "The file is empty.";
        case jpeg::Problem::NotJpeg:
            return "The file is not a JPEG picture.";
        case jpeg::Problem::Unsupported:
            return "The file is a kind of JPEG picture that this program cannot read.";
        case jpeg::Problem::Damaged:
            return "The picture is damaged.";
        case jpeg::Problem::TooLarge:
            return "The picture has too many pixels to handle safely.";
        case jpeg::Problem::WriteFailed:
        case jpeg::Problem::BadRequest:
        case jpeg::Problem::None:
            break;
    }
    return "The picture cannot be measured.";
}

// Why a value got its colour, in the words of the thresholds.
template <typename T>
std::string Why(IndicatorColor color, T green, T red) {
    switch (color) {
        case IndicatorColor::Green:
            return "up to " + std::to_string(green);
        case IndicatorColor::Yellow:
            return "above " + std::to_string(green) + " and up to " + std::to_string(red);
        case IndicatorColor::Red:
            return "above " + std::to_string(red);
        case IndicatorColor::Unset:
            break;
    }
    return {};
}

MeasureCell PixelCell(int pixels, std::int16_t green, std::int16_t red) {
    const float value = float(pixels);
    const IndicatorColor color = ClassifyPixels(value, green, red);
    // Shortest text of the real number: plain digits for whole pixel counts.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return {text, color, Why(color, green, red)};
}

}  // namespace

Result<PictureSize> MeasurePicture(const std::string& path) {
    const jpeg::Measurement measured = jpeg::MeasureJpeg(path);
    // libjpeg's own words help whoever reads the error stream, never the user.
    if (!measured.libraryMessage.empty())
        std::fprintf(stderr, "%s: %s\n", path.c_str(), measured.libraryMessage.c_str());
    if (!measured.ok()) {
        return Status::Failure("\"" + path + "\" cannot be measured.\n\n" +
                               ProblemText(measured.problem, measured.detail));
    }
    return PictureSize{measured.width, measured.height};
}

Result<ColumnReport> MeasureColumn(const std::string& path, const Thresholds& thresholds,
                                   const FileSystem& files) {
    const Result<PictureSize> size = MeasurePicture(path);
    if (!size)
        return size.status();
    return ReportColumn(path, *size, thresholds, files);
}

Result<ColumnReport> ReportColumn(const std::string& path, PictureSize size,
                                  const Thresholds& thresholds, const FileSystem& files) {
    const Result<std::int64_t> bytes = files.FileSize(path);
    if (!bytes)
        return bytes.status();
    return ReportFor(size, *bytes, thresholds);
}

ColumnReport ReportFor(PictureSize size, std::int64_t bytes, const Thresholds& thresholds) {
    ColumnReport report;
    report.width = PixelCell(size.width, thresholds.GreenWidth, thresholds.RedWidth);
    report.height = PixelCell(size.height, thresholds.GreenHeight, thresholds.RedHeight);
    const IndicatorColor sizeColor =
        ClassifyBytes(bytes, thresholds.GreenFileSize, thresholds.RedFileSize);
    report.fileSize = {std::to_string(bytes), sizeColor,
                       Why(sizeColor, thresholds.GreenFileSize, thresholds.RedFileSize)};
    report.size = size;
    report.bytes = bytes;
    return report;
}

}  // namespace pixcinch
