// Landlock rules for the editor: the given pictures and its program files to
// read, its work folder to write in, nothing else. Debian's glibc has no
// wrappers for Landlock's three calls, so they are made directly.

#include "platform/posix/landlock_rules.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/posix/posix_fd.h"

namespace pixcinch::native {
namespace {

// The file accesses each ABI version knows; a ruleset may only name those.
std::uint64_t HandledAccess(int abi) {
    std::uint64_t access =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        access |= 1ULL << 13;  // LANDLOCK_ACCESS_FS_REFER
    if (abi >= 3)
        access |= 1ULL << 14;  // LANDLOCK_ACCESS_FS_TRUNCATE
    if (abi >= 5)
        access |= 1ULL << 15;  // LANDLOCK_ACCESS_FS_IOCTL_DEV
    return access;
}

constexpr std::uint64_t kReadFile = LANDLOCK_ACCESS_FS_READ_FILE;

// Writing in the work folder: its files made, written, cut short, renamed
// within it and removed, and the editor's own scratch folders.
std::uint64_t FolderAccess(int abi) {
    std::uint64_t access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR |
                           LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_DIR |
                           LANDLOCK_ACCESS_FS_REMOVE_DIR;
    if (abi >= 2)
        access |= 1ULL << 13;
    if (abi >= 3)
        access |= 1ULL << 14;
    return access;
}

// The files mapped into the process: the program, its libraries, the loader.
std::set<std::string> ProgramFiles() {
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(" (deleted)") == std::string::npos)
            files.insert(line.substr(slash));
    }
    return files;
}

// Adds one rule; a path that cannot be opened gets none, so stays closed.
bool AddRule(int ruleset, const std::string& path, std::uint64_t access, bool folder) {
    const posix::Fd opened(::open(path.c_str(), O_PATH | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
    if (opened.get() < 0)
        return false;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = access;
    rule.parent_fd = opened.get();
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

}  // namespace

LandlockOutcome RestrictFileAccess(const std::vector<std::string>& readableFiles,
                                   const std::string& writableFolder) {
    LandlockOutcome outcome;
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        outcome.reason =
            errno == ENOSYS || errno == EOPNOTSUPP ? "not in this kernel" : std::strerror(errno);
        return outcome;
    }
    outcome.abi = int(abi);
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = HandledAccess(outcome.abi);
    const posix::Fd ruleset(
        int(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
    if (ruleset.get() < 0) {
        outcome.reason = std::string("no ruleset: ") + std::strerror(errno);
        return outcome;
    }
    // Rules on files may grant file accesses only.
    for (const std::string& program : ProgramFiles())
        AddRule(ruleset.get(), program, kReadFile | LANDLOCK_ACCESS_FS_EXECUTE, false);
    // A picture that is missing now stays unreadable: the editor answers so.
    // A folder given as a picture may be opened, to be told apart, and
    // nothing in it read.
    for (const std::string& picture : readableFiles) {
        struct stat status {};
        const bool folder = ::stat(picture.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        AddRule(ruleset.get(), picture, folder ? LANDLOCK_ACCESS_FS_READ_DIR : kReadFile, folder);
    }
    if (!writableFolder.empty() &&
        !AddRule(ruleset.get(), writableFolder, FolderAccess(outcome.abi), true)) {
        outcome.reason = "the work folder \"" + writableFolder + "\" cannot be opened";
        return outcome;
    }
    if (syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
        outcome.reason = std::string("not applied: ") + std::strerror(errno);
        return outcome;
    }
    return outcome;
}

}  // namespace pixcinch::native
