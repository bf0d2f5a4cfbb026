#pragma once

// The lock the editor program puts on itself before it reads a byte of any
// picture, so that a picture made to take over the decoder takes over a
// process that can do nothing else: read the pictures it was started for,
// write in its work folder, compute, answer on its pipes. One function, which
// the editor and the break-out tests both call; posix/ and win32/ each hold
// one implementation.

#include <string>
#include <vector>

namespace pixcinch::native {

struct SandboxPolicy {
    std::vector<std::string> readableFiles;  // the pictures; the program's own files come free
    std::string writableFolder;              // empty: nowhere
    // The folder may only be read: a comparison reads the results there.
    bool folderReadOnly = false;
};

// One layer of the lock as the system reports it after it was applied.
struct SandboxLayer {
    std::string name;  // "seccomp", "landlock", ...
    bool active = false;
    std::string state;  // "on", "abi 3", "off (not in this kernel)", ...
};

// Applies every layer the system offers, in order, and reads each back. Not
// undone: the process stays locked until it ends. A layer the system lacks is
// reported inactive with the reason, never assumed.
std::vector<SandboxLayer> LockDown(const SandboxPolicy& policy);

// "name: state" lines, one a layer, for --sandbox-report.
inline std::string SandboxReportText(const std::vector<SandboxLayer>& layers) {
    std::string text;
    for (const SandboxLayer& layer : layers)
        text += layer.name + ": " + layer.state + "\n";
    return text;
}

}  // namespace pixcinch::native
