#pragma once

// The editor's own root folder, in its own mount namespace: an empty,
// read-only tmpfs holding, each at the path it has outside, its program files
// (read-only), the pictures it was started for (read-only) and its work
// folder (read-write), bind-mounted. Nothing else of the machine exists for
// it: no home folder, no /etc, no /proc, no /dev, so none of it can be
// opened, listed or even stat-ed.

#include <string>
#include <vector>

namespace pixcinch::native {

struct PrivateView {
    std::vector<std::string> programFiles;  // ProgramFiles(): what is mapped now
    std::vector<std::string> pictures;      // a missing one stays missing
    std::string folder;                     // empty: none
};

// Makes the view this process's root, keeping its working folder's path.
// Needs CAP_SYS_ADMIN in the user namespace owning this mount namespace.
// Empty when done, else the reason; on failure the root may be unchanged.
std::string EnterPrivateRoot(const PrivateView& view);

}  // namespace pixcinch::native
