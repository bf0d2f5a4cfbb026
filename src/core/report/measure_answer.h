#pragma once

// Reading the editor's answer to --measure (the protocol is described in
// src/editor/measure.h). The answer comes from a process that has parsed a
// picture from anywhere, so it is checked as strictly as outside input:
// numbers in range, texts of bounded length and valid UTF-8; anything else
// is a refusal with a clear message, never a crash or a made-up size.

#include <string>

#include "core/platform/status.h"

namespace pixcinch {

struct PictureSize;

// The largest side a JPEG picture can have (its header holds 16 bits).
inline constexpr int kMaxPictureSide = 65535;
// The longest answer read, in bytes: a reason of 1024 bytes and its words.
inline constexpr std::size_t kMaxMeasureAnswer = 1100;

// The picture's size, or the reason it cannot be measured, naming the file.
Result<PictureSize> ReadMeasureAnswer(const std::string& path, const std::string& answer);

// Whether the text is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);

}  // namespace pixcinch
