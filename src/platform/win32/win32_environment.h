#pragma once

// The program's surroundings on Windows: environment variables, the real
// version of the system, where the program lives and its private work folder.

#include <string>

#include "core/platform/app_info.h"
#include "core/platform/status.h"

namespace pixcinch::win32 {

class Win32Environment {
public:
    // The variable's text, or an empty text when it is not set.
    std::string EnvironmentValue(const std::string& name) const;

    // The version the system itself reports (RtlGetVersion), never the one
    // older programs are told for compatibility: major before the point.
    float OsVersionNumber() const;

    char PathSeparator() const { return '\\'; }

    // A folder only this user can reach, with a stable name, under `tmpValue`
    // when it is not empty, otherwise under the user's temporary folder.
    // Created when missing; refused when it is not a plain folder (a link or
    // junction included) or belongs to someone else; when it is ours but open
    // to others, it is closed again first.
    Result<std::string> PrivateWorkDirectory(const std::string& tmpValue);
};

// The number for a system version, compared with 6 to tell systems with a
// per-user temporary folder: 6.1 for major 6, minor 1.
float VersionNumber(unsigned long major, unsigned long minor);

// The folder that holds the running program, without a trailing backslash
// except at a drive root ("C:\").
std::string AppPath();

class Win32AppInfo final : public AppInfo {
public:
    std::string AppPath() const override { return win32::AppPath(); }
};

}  // namespace pixcinch::win32
