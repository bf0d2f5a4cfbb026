#pragma once

// The system-call filter of the locked-down editor (seccomp-bpf through
// libseccomp): an allow-list of what decoding, resampling and writing a
// picture need, every other call refused, and the calls only an attacker
// makes (networking, running programs, debugging others, new processes,
// namespaces, kernel keys, permission and owner changes, signals to other
// processes) ending the process at once.

#include <string>
#include <vector>

namespace pixcinch::native {

// The calls allowed, by name, some of them only with the arguments noted.
std::vector<std::string> AllowedSystemCalls();

// Installs the filter on this process and every thread it starts later.
// Needs no_new_privs set first. Empty when installed, else the reason.
std::string InstallSeccompFilter();

// The filter of the process that only waits for the editor outside its
// namespaces and passes its end on: waiting, signal dispositions, a signal to
// itself and the end; any other call ends it.
std::string InstallWaiterFilter();

}  // namespace pixcinch::native
