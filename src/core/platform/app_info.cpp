/*
 * Returns version numbers and relative folders from build-time macros; the folders mean something
 * only when joined to AppPath.
 */
#include "core/platform/app_info.h"

namespace pixcinch {

AppVersionNumber AppInfo::AppVersion() {
    return {PIXCINCH_VERSION_MAJOR, PIXCINCH_VERSION_MINOR, PIXCINCH_VERSION_PATCH};
}

std::string AppInfo::HelperDirFromAppPath() {
    return PIXCINCH_HELPERS_FROM_BIN;
}

std::string AppInfo::DataDirFromAppPath() {
    return PIXCINCH_DATA_FROM_BIN;
}

}  // namespace pixcinch
