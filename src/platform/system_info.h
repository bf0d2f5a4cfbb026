#pragma once

#include <QString>

#include "platform/status.h"

namespace pixcinch {

// Finds the system's own information tool.
class SystemInfoTool {
public:
    virtual ~SystemInfoTool() = default;
    // The program to start, or why there is none.
    virtual Result<QString> FindSystemInfoProgram() const = 0;
};

}  // namespace pixcinch
