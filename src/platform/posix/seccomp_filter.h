#pragma once

// The system-call filter of the locked-down editor (seccomp-bpf through
// libseccomp): an allow-list of what decoding, resampling and writing a
// picture need, every other call refused, and the calls only an attacker
// makes (networking, running programs, debugging others, new processes,
// namespaces, kernel keys) ending the process at once.

#include <string>
#include <vector>

namespace pixcinch::native {

// The calls allowed, by name, some of them only with the arguments noted.
std::vector<std::string> AllowedSystemCalls();

// Installs the filter on this process and every thread it starts later.
// Needs no_new_privs set first. Empty when installed, else the reason.
std::string InstallSeccompFilter();

}  // namespace pixcinch::native
