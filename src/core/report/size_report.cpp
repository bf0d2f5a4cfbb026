/*
 * Turns a picture file into the texts, colours and reasons of one column. MeasureColumn chains the
 * steps: MeasurePicture asks the editor and has ReadMeasureAnswer check the reply, ReportColumn
 * adds the file's size, and ReportFor sets the numbers against the thresholds. The first step that
 * fails ends the chain, and its reason is handed up unchanged. Nothing is kept between calls, so
 * ReportFor can be called again with known numbers when thresholds change.
 */
#include "core/report/size_report.h"

#include <cstdio>
#include <string>

#include "core/platform/editor_channel.h"
#include "core/platform/file_system.h"
#include "core/platform/shown_name.h"
#include "core/report/measure_answer.h"
#include "core/rules/thresholds.h"

namespace pixcinch {
namespace {

// Why a value got its colour, in the words of the thresholds.
template <typename T>
std::string Why(IndicatorColor color, T green, T red) {
    // With green 640 and red 800, a value of 700 is Yellow and reads "above 640 and up to 800".
    // The bounds are inclusive, as in ClassifyValue, and the two must stay in step.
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
    // Nine significant digits are enough to tell any two floats apart, and a side of up to 65535
    // is exact in a float, so it prints as plain digits.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return {text, color, Why(color, green, red)};
}

}  // namespace

Result<PictureSize> MeasurePicture(EditorLauncher& editors, const std::string& path) {
    const Result<std::string> answer = editors.MeasureInEditor(path);
    // This covers a failure to get an answer at all; a refusal inside an answer is worded by
    // ReadMeasureAnswer.
    if (!answer)
        return Status::Failure("\"" + ShownName(path) + "\" cannot be measured.\n\n" +
                               answer.reason());
    return ReadMeasureAnswer(path, *answer);
}

Result<ColumnReport> MeasureColumn(EditorLauncher& editors, const std::string& path,
                                   const Thresholds& thresholds, const FileSystem& files) {
    const Result<PictureSize> size = MeasurePicture(editors, path);
    // Only the Status can be passed on, since the two Result types hold different values.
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
    // The same colour feeds the cell and its reason, so they cannot disagree.
    report.fileSize = {std::to_string(bytes), sizeColor,
                       Why(sizeColor, thresholds.GreenFileSize, thresholds.RedFileSize)};
    report.size = size;
    report.bytes = bytes;
    return report;
}

}  // namespace pixcinch
