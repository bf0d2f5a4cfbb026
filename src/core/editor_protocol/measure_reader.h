#pragma once

// Reading the editor's answer to --measure (the protocol is described in
// src/editor/measure.h). The answer comes from a process that has parsed a
// picture from anywhere, so it is checked as strictly as outside input:
// exactly one line, numbers in range, texts of bounded length and valid
// UTF-8; anything else is a refusal with a clear message, never a crash or a
// made-up size. A refusal is told in the window's words for its kind; the
// editor's detail follows as plain text, if at all.

#include <string>

#include "core/platform/status.h"

namespace pixcinch {

// A picture's pixel size as a viewer shows it.
struct PictureSize {
    int width = 0;
    int height = 0;
};

}  // namespace pixcinch

namespace pixcinch::editor_protocol {

// The largest side a JPEG picture can have (its header holds 16 bits).
inline constexpr int kMaxPictureSide = 65535;
// The longest detail shown, in bytes.
inline constexpr std::size_t kMaxShownDetail = 300;

// The picture's size, or the reason it cannot be measured, naming the file.
Result<PictureSize> ReadMeasureAnswer(const std::string& path, const std::string& answer);

// The failure for a picture the editor gave no answer about, naming the file.
Status MeasureFailure(const std::string& path, const std::string& reason);

}  // namespace pixcinch::editor_protocol
