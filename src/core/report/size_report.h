#pragma once

#include <cstdint>
#include <string>

#include "core/editor_protocol/measure_reader.h"
#include "core/platform/status.h"
#include "core/rules/indicator.h"

namespace pixcinch {

class EditorLauncher;
class FileSystem;
struct Thresholds;

// The picture's pixel size as a viewer shows it (its header's size, turned by
// its EXIF orientation), but only for a picture that really decodes: a damaged
// file can state any size. A failure names the file and what is wrong with it.
// The picture is decoded by the editor program, locked down, never in this
// process; this waits for its answer, so it runs off the window's thread.
Result<PictureSize> MeasurePicture(EditorLauncher& editors, const std::string& path);

// One measurement of a column: its text, its colour, and why it has that colour.
struct MeasureCell {
    std::string text;
    IndicatorColor color = IndicatorColor::Unset;
    std::string why;  // e.g. "above 640 and up to 800"
};

// Everything one column of the main window shows for a picture file.
struct ColumnReport {
    MeasureCell width;
    MeasureCell height;
    MeasureCell fileSize;
    PictureSize size;  // the numbers behind the texts
    std::int64_t bytes = 0;
};

// The column for numbers already known, against the thresholds in force now.
ColumnReport ReportFor(PictureSize size, std::int64_t bytes, const Thresholds& thresholds);

// Measures the file into a column against the thresholds in force now. All
// measuring happens before anything is shown, so a file that cannot be
// measured leaves the column exactly as it was.
Result<ColumnReport> MeasureColumn(EditorLauncher& editors, const std::string& path,
                                   const Thresholds& thresholds, const FileSystem& files);

// The second half of MeasureColumn, for a picture MeasurePicture has measured
// (the slow half, which the windows run off their thread): the file's size,
// and every value against the thresholds in force now.
Result<ColumnReport> ReportColumn(const std::string& path, PictureSize size,
                                  const Thresholds& thresholds, const FileSystem& files);

}  // namespace pixcinch
