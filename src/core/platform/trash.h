#pragma once

#include <string>

#include "core/platform/status.h"

namespace pixcinch {

// The desktop's trash, from which the user can take back a file the program
// replaced.
class Trash {
public:
    virtual ~Trash() = default;

    // Puts the picture at `path` into the trash while leaving it where it is,
    // so that its name never stops showing a whole picture: whatever replaces
    // it later, the old content stays in the trash. Gives where it went.
    virtual Result<std::string> KeepInTrash(const std::string& path) = 0;

    // Takes an entry made by KeepInTrash out again, when the replacement it
    // was made for did not happen.
    virtual void Withdraw(const std::string& trashedPath) = 0;

    // What the user calls this trash, as in "cannot be put in the trash".
    virtual std::string Name() const { return "the trash"; }

    // Where an entry KeepInTrash made can be found, as the end of the
    // sentence "The old picture is in ...".
    virtual std::string Describe(const std::string& kept) const { return "the trash: " + kept; }
};

}  // namespace pixcinch
