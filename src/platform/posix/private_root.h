#pragma once

// The editor's own root folder, in its own mount namespace: an empty,
// read-only tmpfs holding, each at the path it has outside, its program files
// (read-only), the pictures it was started for (read-only) and its work
// folder (read-write), bind-mounted. Nothing else of the machine exists for
// it: no home folder, no /etc, no /proc, no /dev, so none of it can be
// opened, listed or even stat-ed.

#include <cstddef>
#include <string>
#include <vector>

namespace pixcinch::native {

struct PrivateView {
    std::vector<std::string> programFiles;  // ProgramFiles(): what is mapped now
    std::vector<std::string> pictures;      // a missing one stays missing
    std::string folder;                     // empty: none
    bool folderReadOnly = false;            // attached read-only
};

struct PrivateRootOutcome {
    std::string reason;            // empty when the view is the root
    std::size_t programFiles = 0;  // what it shows, counted as attached
    std::size_t pictures = 0;
    bool folder = false;
};

// Makes the view this process's root, keeping its working folder's path.
// Needs CAP_SYS_ADMIN in the user namespace owning this mount namespace. On
// a failure before the switch the machine's tree stays the root.
PrivateRootOutcome EnterPrivateRoot(const PrivateView& view);

}  // namespace pixcinch::native
