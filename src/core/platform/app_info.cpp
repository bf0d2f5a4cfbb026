#include "core/platform/app_info.h"

namespace pixcinch {

AppVersionNumber AppInfo::AppVersion() {
    return {PIXCINCH_VERSION_MAJOR, PIXCINCH_VERSION_MINOR, PIXCINCH_VERSION_PATCH};
}

}  // namespace pixcinch
