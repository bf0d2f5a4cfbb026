#include "platform/posix/posix_environment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pixcinch {

std::string PosixEnvironment::EnvironmentValue(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

float PosixEnvironment::OsVersionNumber() const {
    // Version numbers of this family only split systems with a per-user
    // temporary directory (6 and later) from older ones; every system this
    // code runs on has one.
    return 10.0f;
}

namespace {

// The path without "." parts, doubled separators or a trailing separator.
std::string CleanPath(const std::string& path) {
    std::string clean = std::filesystem::path(path).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}

std::string Reason() {
    return std::strerror(errno);
}

}  // namespace

Result<std::string> MakePrivateDirectory(const std::string& base, const std::string& name) {
    const std::string path = CleanPath(base + '/' + name);
    const std::string& native = path;
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        return Status::Failure("Cannot create the work folder \"" + path + "\": " + Reason());
    // The name is predictable, so someone else may have made it first: trust
    // it only when it is a real folder of ours that nobody else can enter.
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0)
        return Status::Failure("Cannot use the work folder \"" + path + "\": " + Reason());
    if (!S_ISDIR(st.st_mode))
        return Status::Failure("The work folder \"" + path + "\" is not a folder");
    if (st.st_uid != ::geteuid())
        return Status::Failure("The work folder \"" + path + "\" belongs to another user");
    if ((st.st_mode & 077) != 0 && ::chmod(native.c_str(), 0700) != 0)
        return Status::Failure("The work folder \"" + path + "\" is open to other users");
    return path;
}

namespace {

constexpr char kCopyPrefix[] = "copy-";
constexpr char kLockName[] = "lock";

// Names that copies using the private folder itself gave their work file
// and the editor's temporary files.
bool IsOldWorkFile(const char* name) {
    return std::strcmp(name, "smaller.jpg") == 0 ||
           (std::strncmp(name, ".smaller.jpg.", 13) == 0) ||
           std::strncmp(name, ".pixcinch-editor-", 17) == 0;
}

// Deeper than the program's own folders ever are: what lies below is left.
constexpr int kDepth = 8;

// Removes everything in the folder open as `dirFd` but the entry `keep`,
// without following links: a link goes, not what it points to.
void RemoveContents(int dirFd, const char* keep, int depth) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            std::strcmp(entry->d_name, keep) != 0)
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(dirFd, name.c_str(), 0);
            continue;
        }
        const int subFd = depth > 0 ? ::openat(dirFd, name.c_str(),
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                    : -1;
        if (subFd < 0)
            continue;
        RemoveContents(subFd, "", depth - 1);
        ::close(subFd);
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
}

// Removes the folder `name` in `parentFd` when the copy that made it no
// longer holds its lock, with all it holds. The lock file goes last, so an
// interrupted removal is finished by the next copy that starts; a folder
// without one is such a removal, since a copy's folder gets its name only
// once it holds its lock.
void RemoveIfAbandoned(int parentFd, const char* name) {
    const int dirFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    const int lockFd = ::openat(dirFd, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        RemoveContents(dirFd, kLockName, kDepth);
        ::unlinkat(dirFd, kLockName, 0);
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
    }
    if (lockFd >= 0)
        ::close(lockFd);
    ::close(dirFd);
}

void ClearAbandoned(const std::string& privateDir) {
    DIR* listing = ::opendir(privateDir.c_str());
    if (!listing)
        return;
    const int dirFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode) && std::strncmp(entry->d_name, kCopyPrefix, 5) == 0)
            RemoveIfAbandoned(dirFd, entry->d_name);
        else if (!S_ISDIR(st.st_mode) && IsOldWorkFile(entry->d_name))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void HeldFolder::Remove() {
    if (m_lockFd < 0)
        return;
    const int dirFd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd >= 0) {
        RemoveContents(dirFd, kLockName, kDepth);
        ::unlinkat(dirFd, kLockName, 0);
        ::close(dirFd);
        ::rmdir(m_path.c_str());
    }
    ::close(std::exchange(m_lockFd, -1));
}

PosixEnvironment::~PosixEnvironment() {
    // A copy that ends normally takes its folder along; one killed leaves it
    // to the next copy that starts.
    if (m_copyFolder)
        m_copyFolder->Remove();
}

Result<HeldFolder> ClaimCopyFolder(const std::string& privateDir) {
    ClearAbandoned(privateDir);

    // The folder is made and locked under a name the clearing above ignores,
    // and only then given its real name: no other copy starting at the same
    // moment can take it for abandoned.
    std::string making = privateDir + "/.making-XXXXXX";
    if (!::mkdtemp(making.data()))
        return Status::Failure("Cannot create a work folder in \"" + privateDir +
                               "\": " + Reason());
    const int lockFd = ::open((making + '/' + kLockName).c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const std::string why = Reason();
        if (lockFd >= 0) {
            ::close(lockFd);
            ::unlink((making + '/' + kLockName).c_str());
        }
        ::rmdir(making.c_str());
        return Status::Failure("Cannot lock a work folder in \"" + privateDir + "\": " + why);
    }
    const std::size_t suffix = making.rfind('-') + 1;
    const std::string held = privateDir + '/' + kCopyPrefix + making.substr(suffix);
    if (::rename(making.c_str(), held.c_str()) != 0) {
        const std::string why = Reason();
        ::close(lockFd);
        ::unlink((making + '/' + kLockName).c_str());
        ::rmdir(making.c_str());
        return Status::Failure("Cannot create a work folder in \"" + privateDir + "\": " + why);
    }
    return HeldFolder(held, lockFd);
}

Result<std::string> PosixEnvironment::PrivateWorkDirectory(const std::string& tmpValue) {
    if (m_copyFolder)
        return m_copyFolder->path();
    const std::string name = "pixcinch-" + std::to_string(::geteuid());
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    std::error_code error;
    const std::string tmpdir = EnvironmentValue("TMPDIR");
    const std::string base = !tmpValue.empty() ? tmpValue
                             : !runtime.empty() && std::filesystem::is_directory(runtime, error)
                                 ? runtime
                             : !tmpdir.empty() ? CleanPath(tmpdir)
                                               : std::string("/tmp");
    const Result<std::string> privateDir = MakePrivateDirectory(base, name);
    if (!privateDir)
        return privateDir;
    // Every running copy has a folder of its own, so two copies never take
    // each other's picture.
    Result<HeldFolder> claimed = ClaimCopyFolder(*privateDir);
    if (!claimed)
        return claimed.status();
    m_copyFolder.emplace(claimed.Take());
    return m_copyFolder->path();
}

}  // namespace pixcinch
