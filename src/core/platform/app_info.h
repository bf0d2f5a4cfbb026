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

    // Where an installed copy keeps its helper programs and its data files,
    // relative to AppPath. The build tree keeps both beside the program.
    static std::string HelperDirFromAppPath();
    static std::string DataDirFromAppPath();
};

}  // namespace pixcinch
