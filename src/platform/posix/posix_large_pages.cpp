#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/platform/large_pages.h"

namespace pixcinch::native {

void StartWithLargePages(char** argv) {
#if defined(__GLIBC__)
    // glibc maps a block afresh, and unmaps it when freed, above a threshold
    // that it moves as blocks are freed, and trims the heap as it shrinks:
    // blocks of a few hundred KB to 2 MB (libjpeg's buffers, made again for
    // each compressor, the colour's coefficient arrays) took new page faults
    // each time. Fixed, the threshold keeps them on the heap, which is kept
    // rather than trimmed, while the luma's coefficient arrays above it still
    // get huge pages of their own: 2-5 % off a 4-megapixel shrink's time.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
    // glibc reads its tunables once, at start-up; this one makes malloc mark
    // its big blocks for transparent huge pages.
    constexpr const char* kTunable = "glibc.malloc.hugetlb";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const std::string before = tunables ? tunables : "";
    if (before.find(kTunable) != std::string::npos) {
        return;  // asked already, or the user chose otherwise
    }
    // Only where the kernel gives huge pages to those who ask: "always" gives
    // them without asking, "never" not at all.
    std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    if (!std::getline(modes, mode) || mode.find("[madvise]") == std::string::npos) {
        return;
    }
    const std::string asking = (before.empty() ? "" : before + ":") + kTunable + "=1";
    if (setenv("GLIBC_TUNABLES", asking.c_str(), 1) != 0) {
        return;
    }
    // The program's own path, not /proc/self/exe, so that it keeps its name
    // in the process list.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        execv(self, argv);
    }
    // Still this process: go on with small pages, as if never asked.
    if (tunables) {
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
#else
    (void)argv;
#endif
}

}  // namespace pixcinch::native
