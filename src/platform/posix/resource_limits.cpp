// Resource limits and inherited descriptors of the locked-down editor.

#include "platform/posix/resource_limits.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pixcinch::native {
namespace {

// Lowers one limit for this process and says whether the kernel took it. The value is capped at
// the hard limit already in force: asked for 64 open files under a hard limit of 32, it sets 32
// and still succeeds.
bool Limit(int resource, unsigned long long value) {
    rlimit current{};
    if (getrlimit(resource, &current) != 0)
        return false;
    // Never above a lower limit the parent already set.
    const rlim_t wanted = current.rlim_max == RLIM_INFINITY  ? value
                          : rlim_t(value) < current.rlim_max ? value
                                                             : current.rlim_max;
    // Soft and hard limit get the same value, so without privilege the process cannot raise it
    // again.
    const rlimit limit{wanted, wanted};
    return setrlimit(resource, &limit) == 0;
}

// Reports the soft limit in whole units, rounded down: 4ULL << 30 bytes over a unit of 1ULL << 20
// reads "4096 MiB".
std::string Current(int resource, unsigned long long unit, const char* suffix) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0)
        return "unknown";
    if (limit.rlim_cur == RLIM_INFINITY)
        return "none";
    return std::to_string(limit.rlim_cur / unit) + suffix;
}

}  // namespace

std::string LimitResources() {
    std::string failed;
    const struct {
        int resource;
        unsigned long long value;
        const char* name;
    } limits[] = {{RLIMIT_AS, kAddressSpaceBytes, "address space"},
                  {RLIMIT_CPU, kCpuSeconds, "CPU time"},
                  {RLIMIT_FSIZE, kFileSizeBytes, "file size"},
                  {RLIMIT_NOFILE, kOpenFiles, "open files"},
                  {RLIMIT_CORE, 0, "core dumps"}};
    // A refused limit does not stop the loop; the rest are still applied and the refused ones are
    // listed together.
    for (const auto& limit : limits) {
        if (!Limit(limit.resource, limit.value))
            failed += (failed.empty() ? "" : ", ") + std::string(limit.name);
    }
    return failed.empty() ? failed : "not set: " + failed;
}

std::string DescribeLimits() {
    return "address space " + Current(RLIMIT_AS, 1ULL << 20, " MiB") + ", cpu " +
           Current(RLIMIT_CPU, 1, " s") + ", file size " +
           Current(RLIMIT_FSIZE, 1ULL << 20, " MiB") + ", open files " +
           Current(RLIMIT_NOFILE, 1, "");
}

int CloseInheritedDescriptors() {
    // Counted first, for the report; closed in one call.
    int inherited = 0;
    if (DIR* open = opendir("/proc/self/fd")) {
        // The listing holds a descriptor of its own, which shows up in the folder but was not
        // inherited.
        const int own = dirfd(open);
        while (const dirent* entry = readdir(open)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != own)
                ++inherited;
        }
        closedir(open);
    }
    // The range runs from 3 to the highest possible number. It does not depend on the count above,
    // which stays 0 when /proc cannot be opened. The loop takes over where the kernel refuses the
    // call.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
    }
    return inherited;
}

}  // namespace pixcinch::native
