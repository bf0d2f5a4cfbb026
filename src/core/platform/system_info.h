#pragma once

#include <string>

#include "core/platform/status.h"

namespace pixcinch {

// Finds the system's own information tool.
class SystemInfoTool {
public:
    virtual ~SystemInfoTool() = default;
    // The program to start, or why there is none.
    virtual Result<std::string> FindSystemInfoProgram() const = 0;
};

}  // namespace pixcinch
