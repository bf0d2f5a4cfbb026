#pragma once

#include <string>

namespace pixcinch {

struct AppVersionNumber {
    int major;
    int minor;
    int revision;
};

// The application's identity. The title and version are fixed for a build;
// only the directory depends on where the program was started from.
class AppInfo {
public:
    virtual ~AppInfo() = default;
    // Directory that holds the executable (UTF-8), without a trailing
    // separator except at a file-system root.
    virtual std::string AppPath() const = 0;
    static std::string AppTitle() { return "Pixcinch"; }
    static AppVersionNumber AppVersion();
};

}  // namespace pixcinch
