#pragma once

// `pixcinch-editor --measure PICTURE`: the size report's measuring, done in
// the locked-down editor so that no picture is ever decoded in the window's
// process. The answer is one line of UTF-8, ending in a line feed:
//
//   size WIDTH HEIGHT         the picture decodes; its size as a viewer shows it
//   refused KIND DETAIL       it cannot be measured; KIND is one of missing,
//                             unreadable, empty, not-jpeg, unsupported,
//                             damaged, too-large, other; DETAIL the reason in
//                             the user's words (may be empty)
//
// The window checks every answer (core/editor_protocol/measure_reader.h) and
// trusts it no more than the picture itself.

#include <string>

#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::editor {

// The longest DETAIL an answer carries, in bytes; longer reasons are cut at a
// character boundary. The window refuses answers beyond it.
inline constexpr std::size_t kMaxMeasureDetail = 1024;

// A reason as one line of at most `maxBytes` bytes, for any mode's answer:
// control characters, which could end the line or fake another, become '?',
// and a cut never splits a character.
std::string AnswerText(const std::string& text, std::size_t maxBytes);

// The answer line for a measurement, without its line feed.
std::string MeasureAnswer(const jpeg::Measurement& measured);

// Measures the picture and answers, without the line feed.
std::string MeasureAnswer(const std::string& path);

}  // namespace pixcinch::editor
