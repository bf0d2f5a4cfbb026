#pragma once

#include <string>
#include <vector>

#include "core/platform/status.h"

namespace pixcinch {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts the program with its arguments, as a list, never through a
    // shell, and returns at once without waiting for it.
    virtual Status LaunchProgram(const std::string& program,
                                 const std::vector<std::string>& arguments = {}) = 0;
    // Shows the folder in the desktop's file manager.
    virtual Status OpenFolder(const std::string& folder) = 0;
};

}  // namespace pixcinch
