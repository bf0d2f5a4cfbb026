#pragma once

// The editor's view of the file system under Landlock: it may read the
// pictures it was started for and its own program files, and create, write,
// rename and remove only inside its work folder. Any other open is refused
// by the kernel (EACCES), which the editor answers as any unreadable file.
// Where the kernel can, it also refuses TCP and scopes signals and abstract
// unix sockets to the editor itself.

#include <string>
#include <vector>

namespace pixcinch::native {

struct LandlockOutcome {
    int abi = 0;         // the kernel's Landlock version; 0 when it has none
    std::string reason;  // empty when the rules are in force
    std::string holds;   // what the rules cover: "files, no tcp, signals ... scoped"
};

// The files mapped into the process: the program, its libraries, the loader.
// Read from /proc, so before the private root hides it.
std::vector<std::string> ProgramFiles();

// Restricts this process and its later threads. Needs no_new_privs set first.
LandlockOutcome RestrictFileAccess(const std::vector<std::string>& programFiles,
                                   const std::vector<std::string>& readableFiles,
                                   const std::string& writableFolder, bool readOnly = false);

}  // namespace pixcinch::native
