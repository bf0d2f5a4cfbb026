#pragma once

#include <string>

#include "core/platform/trash.h"

namespace pixcinch {

// The home trash of the freedesktop.org trash rules: $XDG_DATA_HOME/Trash
// (by default ~/.local/share/Trash) with the file under files/ and where it
// came from under info/. The entry is a hard link when the picture lies on the
// same file system, and a copy otherwise. An entry is made whole in a staging
// folder of the trash's own (.pixcinch-staging) before its two names appear;
// what a killed Pixcinch left half done there is finished the next time the
// trash is used, and nothing else in the trash is ever touched.
class FreedesktopTrash final : public Trash {
public:
    Result<std::string> KeepInTrash(const std::string& path) override;
    void Withdraw(const std::string& trashedPath) override;

    // The trash folder the environment asks for now.
    static std::string HomeTrash();
};

}  // namespace pixcinch
