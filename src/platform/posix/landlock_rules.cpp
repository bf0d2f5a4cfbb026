// Landlock rules for the editor: the given pictures and its program files to
// read, its work folder to write in, nothing else; no TCP; no signal to a
// process outside its domain and no abstract socket of one. Debian's glibc
// has no wrappers for Landlock's three calls, so they are made directly, and
// Debian 12's kernel headers (6.1) stop at ABI 3: the later constants and the
// ruleset's later fields are defined here as the kernel's uapi has them.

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

constexpr std::uint64_t kRefer = 1ULL << 13;     // LANDLOCK_ACCESS_FS_REFER, ABI 2
constexpr std::uint64_t kTruncate = 1ULL << 14;  // LANDLOCK_ACCESS_FS_TRUNCATE, ABI 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15;  // LANDLOCK_ACCESS_FS_IOCTL_DEV, ABI 5
// LANDLOCK_ACCESS_NET_BIND_TCP and _CONNECT_TCP, ABI 4.
constexpr std::uint64_t kTcp = (1ULL << 0) | (1ULL << 1);
// LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET and LANDLOCK_SCOPE_SIGNAL, ABI 6: the
// kernel refuses a signal (kill, and the SIGIO or F_SETSIG signal of a file's
// owner) to a process outside the domain, and a connection to an abstract
// socket made outside it.
constexpr std::uint64_t kScopes = (1ULL << 0) | (1ULL << 1);

// struct landlock_ruleset_attr as of ABI 6; the kernel takes a longer struct
// than it knows when the fields it does not know are zero.
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};

// The file accesses each ABI version knows; a ruleset may only name those.
std::uint64_t HandledAccess(int abi) {
    std::uint64_t access =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        access |= kRefer;
    if (abi >= 3)
        access |= kTruncate;
    // Device ioctls on files it opens: none (its standard streams were opened
    // before, so isatty still works).
    if (abi >= 5)
        access |= kIoctlDev;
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
        access |= kRefer;
    if (abi >= 3)
        access |= kTruncate;
    return access;
}

// What the domain holds beyond files, in words for the report.
std::string Extras(int abi) {
    std::string extras = "files";
    if (abi >= 4)
        extras += " + no tcp";
    if (abi >= 6)
        extras += " + signals and abstract sockets scoped";
    return extras;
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

std::vector<std::string> ProgramFiles() {
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(" (deleted)") == std::string::npos)
            files.insert(line.substr(slash));
    }
    return {files.begin(), files.end()};
}

LandlockOutcome RestrictFileAccess(const std::vector<std::string>& programFiles,
                                   const std::vector<std::string>& readableFiles,
                                   const std::string& writableFolder, bool readOnly) {
    LandlockOutcome outcome;
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        outcome.reason =
            errno == ENOSYS || errno == EOPNOTSUPP ? "not in this kernel" : std::strerror(errno);
        return outcome;
    }
    outcome.abi = int(abi);
    RulesetAttributes attributes;
    attributes.handledAccessFs = HandledAccess(outcome.abi);
    if (outcome.abi >= 4)
        attributes.handledAccessNet = kTcp;  // and no rule grants any
    if (outcome.abi >= 6)
        attributes.scoped = kScopes;
    const posix::Fd ruleset(
        int(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
    if (ruleset.get() < 0) {
        outcome.reason = std::string("no ruleset: ") + std::strerror(errno);
        return outcome;
    }
    // Rules on files may grant file accesses only.
    for (const std::string& program : programFiles)
        AddRule(ruleset.get(), program, kReadFile | LANDLOCK_ACCESS_FS_EXECUTE, false);
    // A picture that is missing now stays unreadable: the editor answers so.
    // A folder given as a picture may be opened, to be told apart, and
    // nothing in it read.
    for (const std::string& picture : readableFiles) {
        struct stat status {};
        const bool folder = ::stat(picture.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        AddRule(ruleset.get(), picture, folder ? LANDLOCK_ACCESS_FS_READ_DIR : kReadFile, folder);
    }
    const std::uint64_t folderAccess =
        readOnly ? kReadFile | LANDLOCK_ACCESS_FS_READ_DIR : FolderAccess(outcome.abi);
    if (!writableFolder.empty() && !AddRule(ruleset.get(), writableFolder, folderAccess, true)) {
        outcome.reason = "the work folder \"" + writableFolder + "\" cannot be opened";
        return outcome;
    }
    if (syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
        outcome.reason = std::string("not applied: ") + std::strerror(errno);
        return outcome;
    }
    outcome.holds = Extras(outcome.abi);
    return outcome;
}

}  // namespace pixcinch::native
