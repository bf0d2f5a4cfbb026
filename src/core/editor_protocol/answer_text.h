#pragma once

// Text that came from the editor, made fit to show: the editor has parsed a
// picture from anywhere, so whatever it wrote may have been written by an
// attacker. Only plain, bounded, valid UTF-8 reaches a window.

#include <cstddef>
#include <string>
#include <string_view>

namespace pixcinch::editor_protocol {

// Whether the text is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// Whether the text holds a character no answer line may hold: a control
// character (NUL, line ends, escapes, DEL, C1) or one that reorders the
// text around it (the bidirectional embeddings, overrides, isolates and
// marks). Expects valid UTF-8.
bool HasHiddenCharacter(std::string_view text);

// The text as plain words of at most `maxBytes` bytes: invalid UTF-8,
// control characters and the reordering characters are left out, runs of
// blanks become one, and a longer text is cut at a character boundary and
// ends in "...".
std::string PlainText(std::string_view text, std::size_t maxBytes);

}  // namespace pixcinch::editor_protocol
