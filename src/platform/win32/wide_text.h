#pragma once

// Texts cross into Windows as UTF-16 and come back as UTF-8, converted here
// and nowhere else.

#include <string>
#include <string_view>

namespace pixcinch::win32 {

// UTF-8 to UTF-16; a byte that is not UTF-8 becomes U+FFFD, never a guess
// in the system's code page.
std::wstring Widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

// The system's own sentence for an error code (GetLastError), in UTF-8,
// without its trailing line end.
std::string SystemMessage(unsigned long error);

// The sentence for the last error of the calling thread.
std::string LastErrorMessage();

}  // namespace pixcinch::win32
