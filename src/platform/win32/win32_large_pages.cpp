#include "core/platform/large_pages.h"

namespace pixcinch::native {

void StartWithLargePages(char** /*argv*/) {
    // Windows gives large pages only to accounts holding the "Lock pages in
    // memory" privilege, which ordinary users do not have.
}

}  // namespace pixcinch::native
