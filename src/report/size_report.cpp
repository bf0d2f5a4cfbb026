/*
 * Turns a JPEG file into one report column: its width, height and file size, each as text with a
 * colour and the reason for that colour. MeasureColumn runs the whole path: MeasurePicture reads
 * the dimensions, the FileSystem gives the byte count, and ReportFor joins them with the
 * thresholds. A failure at either reading ends the path and its status goes back to the caller.
 * ReportFor opens no file, so it also serves a caller that already has the numbers.
 */
#include "report/size_report.h"

#include <QFile>

#include "editor/jpeg/jpeg_codec.h"
#include "platform/file_system.h"
#include "rules/thresholds.h"

namespace pixcinch {
namespace {

// One sentence: the codec's reason, which names the cause in the user's
// words, or a plain one for its kind of problem when it gave none.
QString ProblemText(jpeg::Problem problem, const std::string& detail) {
    if (!detail.empty()) {
        // A reason such as "no image data" comes out as "No image data.", so it should arrive
        // without its own full stop. The test above guarantees a first character to raise.
        QString text = QString::fromStdString(detail);
        text[0] = text[0].toUpper();
        return text + QLatin1Char('.');
    }
    switch (problem) {
        case jpeg::Problem::Missing:
            return QStringLiteral("The file does not exist.");
        case jpeg::Problem::Unreadable:
            return QStringLiteral("The file cannot be read.");
        case jpeg::Problem::Empty:
            return QStringLiteral("The file is empty.");
        case jpeg::Problem::NotJpeg:
            return QStringLiteral("The file is not a JPEG picture.");
        case jpeg::Problem::Unsupported:
            return QStringLiteral(
                "The file is a kind of JPEG picture that this program cannot read.");
        case jpeg::Problem::Damaged:
            return QStringLiteral("The picture is damaged.");
        case jpeg::Problem::TooLarge:
            return QStringLiteral("The picture has too many pixels to handle safely.");
        // These kinds have no sentence of their own and fall through to the general one after the
        // switch.
        case jpeg::Problem::WriteFailed:
        case jpeg::Problem::BadRequest:
        case jpeg::Problem::None:
            break;
    }
    return QStringLiteral("The picture cannot be measured.");
}

// Why a value got its colour, in the words of the thresholds.
template <typename T>
QString Why(IndicatorColor color, T green, T red) {
    // With limits 800 and 1024 the texts read "up to 800", "above 800 and up to 1024" and "above
    // 1024": a value equal to a limit counts with the lower colour. Unset has no reason and gives
    // an empty text.
    switch (color) {
        case IndicatorColor::Green:
            return QStringLiteral("up to %1").arg(green);
        case IndicatorColor::Yellow:
            return QStringLiteral("above %1 and up to %2").arg(green).arg(red);
        case IndicatorColor::Red:
            return QStringLiteral("above %1").arg(red);
        case IndicatorColor::Unset:
            break;
    }
    return QString();
}

// The limits are 16-bit but the count is an int, compared as a float. A float holds whole numbers
// exactly up to 16,777,216, far above the 65,535 a JPEG side can reach, and nine digits print them
// in full: 4000 gives "4000".
MeasureCell PixelCell(int pixels, std::int16_t green, std::int16_t red) {
    const float value = float(pixels);
    const IndicatorColor color = ClassifyPixels(value, green, red);
    // Shortest text of the real number: plain digits for whole pixel counts.
    return {QString::number(value, 'g', 9), color, Why(color, green, red)};
}

}  // namespace

Result<PictureSize> MeasurePicture(const QString& path) {
    // The codec takes a byte string, so the path is first put into Qt's encoding for file names.
    // The library's message is logged before the result is checked, so a picture that was measured
    // may still leave a warning.
    const jpeg::Measurement measured = jpeg::MeasureJpeg(QFile::encodeName(path).toStdString());
    // libjpeg's own words help whoever reads the error stream, never the user.
    if (!measured.libraryMessage.empty())
        qWarning("%s: %s", qPrintable(path), measured.libraryMessage.c_str());
    if (!measured.ok()) {
        // Both texts go in with one arg call, so a file name that happens to contain "%2" is not
        // taken for a place to fill.
        return Status::Failure(QStringLiteral("\"%1\" cannot be measured.\n\n%2")
                                   .arg(path, ProblemText(measured.problem, measured.detail)));
    }
    return PictureSize{measured.width, measured.height};
}

Result<ColumnReport> MeasureColumn(const QString& path, const Thresholds& thresholds,
                                   const FileSystem& files) {
    // The dimensions come first: when the picture cannot be measured, its file size is not asked
    // for.
    const Result<PictureSize> size = MeasurePicture(path);
    if (!size)
        return size.status();
    const Result<qint64> bytes = files.FileSize(path);
    if (!bytes)
        return bytes.status();
    return ReportFor(*size, *bytes, thresholds);
}

ColumnReport ReportFor(PictureSize size, qint64 bytes, const Thresholds& thresholds) {
    ColumnReport report;
    report.width = PixelCell(size.width, thresholds.GreenWidth, thresholds.RedWidth);
    report.height = PixelCell(size.height, thresholds.GreenHeight, thresholds.RedHeight);
    const IndicatorColor sizeColor =
        ClassifyBytes(bytes, thresholds.GreenFileSize, thresholds.RedFileSize);
    // The byte count is shown in plain digits, without grouping or units, to match the limits
    // quoted in the reason.
    report.fileSize = {QString::number(bytes), sizeColor,
                       Why(sizeColor, thresholds.GreenFileSize, thresholds.RedFileSize)};
    // The raw numbers stay beside the formatted cells, so a reader of the report need not parse
    // the texts.
    report.size = size;
    report.bytes = bytes;
    return report;
}

}  // namespace pixcinch
