#pragma once

// How a file's name is written into a text the user reads: a label, a list
// cell, a tool tip, a message, the status line, or a reason given in a
// Status. It lives beside Status so that the services' reasons use it too.

#include <string>
#include <string_view>

namespace pixcinch {

// `name` (UTF-8) as it is shown, so that it reads as spelled, in its
// characters' true order, and cannot change how the text around it reads:
// - every character that steers the direction of text (the embeddings,
//   overrides and isolates U+202A-U+202E and U+2066-U+2069, the marks
//   U+200E, U+200F and U+061C) and every control character (line breaks
//   included) is written out as "<U+202E>", so `photo<U+202E>gpj.exe` can
//   never read as a name ending in ".jpg";
// - a name that holds a right-to-left letter is enclosed in U+2068 FIRST
//   STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE, so that its letters
//   keep their own order and neither pull the words and numbers beside it
//   into it nor are pulled into them.
// Bytes that are not UTF-8 are passed on for the front-end to replace.
std::string ShownName(std::string_view name);

}  // namespace pixcinch
