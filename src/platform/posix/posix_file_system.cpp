#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/shown_name.h"
#include "platform/posix/posix_fd.h"

// Moves and replacements are written against POSIX directly: QFile::rename
// across file systems removes the source before the copy is known to be
// complete, and QSaveFile cannot keep a link's target or the old permission
// bits, so neither gives the guarantees the user's pictures need.

namespace pixcinch {
namespace {

using posix::Fd;

// Paths are UTF-8, which is what the system's own names are on every
// system this runs on.
const std::string& Native(const std::string& path) {
    return path;
}

std::string SystemReason() {
    return std::strerror(errno);
}

Status Failed(const std::string& what, const std::string& path) {
    return Status::Failure(what + " \"" + ShownName(path) + "\": " + SystemReason());
}

// Closes a descriptor on every path out of a function.
std::string DirectoryOf(const std::string& path) {
    std::error_code error;
    const std::string dir = std::filesystem::absolute(path, error).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

// Makes the directory entry changes durable, so that after a crash the
// renamed file is found under its new name.
void SyncDirectory(const std::string& dir) {
    Fd fd(::open(Native(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

constexpr char kTempMarker[] = ".pixcinch-";

// The hidden name a copy on its way to `target` may carry for a moment:
// ".<name>.pixcinch-XXXXXX".
std::string TempTemplate(const std::string& target) {
    return DirectoryOf(target) + "/." + std::filesystem::path(target).filename().string() +
           kTempMarker + "XXXXXX";
}

// Whether `name` is such a hidden name.
bool IsTempName(const std::string& name) {
    const std::size_t marker = name.rfind(kTempMarker);
    if (name.empty() || name[0] != '.' || marker == std::string::npos || marker < 1 ||
        name.size() - marker != sizeof kTempMarker - 1 + 6)
        return false;
    for (std::size_t i = marker + sizeof kTempMarker - 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// A new file beside `target` that nobody sees until it is given a name: on
// Linux it is made nameless (O_TMPFILE), so a kill while it is written
// leaves nothing behind. Where the system cannot do that it carries a hidden
// name from the start. Either way it is locked while this object lives, so
// that ClearLeftovers never takes a copy that another save is still making.
class TempBeside {
public:
    explicit TempBeside(const std::string& target) : m_template(TempTemplate(target)) {
        // A nameless file is given its name through /proc.
        if (::access("/proc/self/fd", X_OK) == 0)
            m_fd =
                ::open(Native(DirectoryOf(target)).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_path = m_template;
            m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
            m_named = m_fd >= 0;
        }
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX | LOCK_NB);
    }
    ~TempBeside() {
        if (m_named && !m_kept)
            ::unlink(m_path.c_str());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Gives the file the name `path`; fails with EEXIST when the name is
    // taken, and never replaces anything.
    bool LinkAs(const std::string& path) {
        if (!m_named)
            return ::linkat(AT_FDCWD, ProcPath().c_str(), AT_FDCWD, path.c_str(),
                            AT_SYMLINK_FOLLOW) == 0;
        return ::link(m_path.c_str(), path.c_str()) == 0;
    }

    // Puts the file in place of `path` in one rename. A nameless file needs
    // a hidden name first, for as long as the rename takes.
    bool ReplaceAt(const std::string& path) {
        if (!m_named && !NameHidden())
            return false;
        if (::rename(m_path.c_str(), path.c_str()) != 0)
            return false;
        m_kept = true;
        return true;
    }

private:
    std::string ProcPath() const { return "/proc/self/fd/" + std::to_string(m_fd); }

    bool NameHidden() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = m_template;
            // mkstemp's own name picking, without keeping the file it makes.
            const int probe = ::mkostemp(m_path.data(), O_CLOEXEC);
            if (probe < 0)
                return false;
            ::close(probe);
            ::unlink(m_path.c_str());
            if (LinkAs(m_path)) {
                m_named = true;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    std::string m_template;
    std::string m_path;
    int m_fd = -1;
    bool m_named = false;  // the file has a name in the folder
    bool m_kept = false;
};

// Removes the hidden copies that saves into `dir` left when they were
// killed: ours, and no longer locked by a save that is still going.
void ClearLeftovers(const std::string& dir) {
    DIR* listing = ::opendir(Native(dir).c_str());
    if (!listing)
        return;
    const int dirFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name(entry->d_name);
        if (!IsTempName(name))
            continue;
        struct stat named {};
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(listing);
}

// Copies the whole of `source` into the open descriptor and flushes it to disk.
Status CopyInto(const std::string& source, int outFd) {
    Fd in(::open(Native(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return Failed("Cannot read", source);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Failed("Cannot read", source);
        }
        if (got == 0)
            break;
        if (!posix::WriteAll(outFd, buffer, std::size_t(got)))
            return Status::Failure("Cannot write the copy: " + SystemReason());
    }
    if (::fsync(outFd) != 0)
        return Status::Failure("Cannot flush the copy: " + SystemReason());
    return Status::Ok();
}

}  // namespace

bool PosixFileSystem::FileExists(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status PosixFileSystem::DeleteFile(const std::string& path) {
    struct stat st {};
    if (::lstat(Native(path).c_str(), &st) != 0)
        return Failed("Cannot delete", path);
    if (S_ISDIR(st.st_mode))
        return Status::Failure("Cannot delete \"" + ShownName(path) + "\": it is a folder");
    // A non-forced delete leaves read-only files alone, even for an
    // administrator, for whom access() would say yes.
    const bool noWriteBits =
        S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (noWriteBits || (S_ISREG(st.st_mode) && ::access(Native(path).c_str(), W_OK) != 0))
        return Status::Failure("Cannot delete \"" + ShownName(path) + "\": the file is read-only");
    if (::unlink(Native(path).c_str()) != 0)
        return Failed("Cannot delete", path);
    return Status::Ok();
}

Result<std::int64_t> PosixFileSystem::FileSize(const std::string& path) const {
    struct stat st {};
    if (::stat(Native(path).c_str(), &st) != 0)
        return Failed("Cannot find", path);
    if (!S_ISREG(st.st_mode))
        return Status::Failure("\"" + ShownName(path) + "\" is not a file");
    return std::int64_t(st.st_size);
}

PathKind PosixFileSystem::KindOf(const std::string& path) const {
    const std::string native = Native(path);
    struct stat st {};
    if (path.empty() || ::lstat(native.c_str(), &st) != 0)
        return PathKind::Nothing;
    if (S_ISLNK(st.st_mode) && ::stat(native.c_str(), &st) != 0)
        return PathKind::DanglingLink;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    return PathKind::Other;
}

Status PosixFileSystem::RemoveFilesMatching(const std::string& folder,
                                            const std::vector<std::string>& patterns) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return Status::Ok();
    std::vector<std::string> names;
    const int dirFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        for (const std::string& pattern : patterns)
            if (::fnmatch(pattern.c_str(), entry->d_name, 0) == 0) {
                names.push_back(entry->d_name);
                break;
            }
    }
    ::closedir(listing);
    Status result = Status::Ok();
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (::unlink(path.c_str()) != 0 && result)
            result = Failed("Cannot delete", path);
    }
    return result;
}

Status PosixFileSystem::RenameFile(const std::string& oldPath, const std::string& newPath) {
    const std::string from = Native(oldPath);
    const std::string to = Native(newPath);
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Status::Failure("There is no file \"" + oldPath + "\" to move");
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
        return Status::Failure("\"" + ShownName(newPath) + "\" already exists");
    ClearLeftovers(DirectoryOf(newPath));

    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        SyncDirectory(DirectoryOf(newPath));
        return Status::Ok();
    }
    if (errno == EEXIST)
        return Status::Failure("\"" + ShownName(newPath) + "\" already exists");
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return Failed("Cannot move the file to", newPath);

    // Another file system (or one without no-replace renames): copy beside
    // the target, link it into place (which fails rather than replaces), and
    // only then remove the original.
    TempBeside temp(newPath);
    if (!temp.valid())
        return Failed("Cannot write in the folder of", newPath);
    if (Status copied = CopyInto(oldPath, temp.fd()); !copied)
        return copied;
    ::fchmod(temp.fd(), st.st_mode & 07777);
    if (!temp.LinkAs(to))
        return errno == EEXIST ? Status::Failure("\"" + ShownName(newPath) + "\" already exists")
                               : Failed("Cannot move the file to", newPath);
    SyncDirectory(DirectoryOf(newPath));
    if (::unlink(from.c_str()) != 0)
        return Failed("The file was copied, but the original could not be removed:", oldPath);
    return Status::Ok();
}

Status PosixFileSystem::ReplaceFile(const std::string& source, const std::string& target) {
    Fd in(::open(Native(source).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sourceStat {};
    if (in.get() < 0 || ::fstat(in.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return Status::Failure("There is no file \"" + ShownName(source) + "\" to save");

    // Replace what the link points to, so the link itself stays.
    std::string realTarget = target;
    struct stat targetStat {};
    if (::lstat(Native(target).c_str(), &targetStat) == 0 && S_ISLNK(targetStat.st_mode)) {
        std::error_code error;
        const std::string resolved = std::filesystem::canonical(target, error).string();
        if (error || resolved.empty())
            return Status::Failure("\"" + ShownName(target) + "\" is a link to nothing");
        realTarget = resolved;
    }
    mode_t mode = 0;
    if (::stat(Native(realTarget).c_str(), &targetStat) == 0) {
        if (!S_ISREG(targetStat.st_mode))
            return Status::Failure("\"" + ShownName(target) + "\" is not a file");
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            return Status::Ok();  // already the same file: nothing to move
        mode = targetStat.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string targetDir = DirectoryOf(realTarget);
    const std::string to = Native(realTarget);
    ClearLeftovers(targetDir);

    // On the same file system the work file itself takes the old file's
    // place: no copy, so no space is needed and a full disk cannot stop it.
    struct stat dirStat {};
    if (::stat(Native(targetDir).c_str(), &dirStat) == 0 && dirStat.st_dev == sourceStat.st_dev) {
        // Its data must be on disk before a name the user knows points at it.
        if (::fsync(in.get()) != 0)
            return Failed("Cannot write to disk", source);
        if (::fchmod(in.get(), mode) != 0)
            return Failed("Cannot set the permissions of", source);
        if (::rename(Native(source).c_str(), to.c_str()) == 0) {
            SyncDirectory(targetDir);
            return Status::Ok();
        }
        // Two mounts of one file system share a device but refuse renames
        // between them: copy as across file systems.
        if (errno != EXDEV)
            return Failed("Cannot replace", target);
    }

    TempBeside temp(realTarget);
    if (!temp.valid())
        return Failed("Cannot write in the folder of", target);
    if (Status copied = CopyInto(source, temp.fd()); !copied)
        return copied;
    if (::fchmod(temp.fd(), mode) != 0)
        return Failed("Cannot set the permissions of the copy for", target);
    if (!temp.ReplaceAt(to))
        return Failed("Cannot replace", target);
    SyncDirectory(targetDir);
    if (::unlink(Native(source).c_str()) != 0)
        return Failed("The picture was saved, but the work file could not be removed:", source);
    return Status::Ok();
}

Status PosixFileSystem::CreateFolder(const std::string& path) {
    // The user's umask decides who else may look in, as for their other folders.
    if (::mkdir(Native(path).c_str(), 0777) == 0)
        return Status::Ok();
    if (errno == EEXIST && KindOf(path) == PathKind::Folder)
        return Status::Ok();
    return Failed("Cannot make the folder", path);
}

Status PosixFileSystem::RemoveEmptyFolder(const std::string& path) {
    if (::rmdir(Native(path).c_str()) != 0)
        return Failed("Cannot remove the folder", path);
    return Status::Ok();
}

Status PosixFileSystem::WriteNewFile(const std::string& path, const std::string& bytes) {
    // O_EXCL refuses a name taken, a link there included.
    Fd fd(::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return Failed("Cannot write", path);
    if (!posix::WriteAll(fd.get(), bytes.data(), bytes.size()) || ::fsync(fd.get()) != 0 ||
        !fd.Close()) {
        const Status failed = Failed("Cannot write", path);
        ::unlink(Native(path).c_str());
        return failed;
    }
    return Status::Ok();
}

Result<std::string> PosixFileSystem::ReadWholeFile(const std::string& path,
                                                   std::int64_t maxBytes) const {
    Fd fd(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return Failed("Cannot read", path);
    if (!S_ISREG(st.st_mode))
        return Status::Failure("\"" + ShownName(path) + "\" is not a file");
    if (st.st_size > maxBytes)
        return Status::Failure("\"" + ShownName(path) + "\" is too large");
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return Failed("Cannot read", path);
        got += std::size_t(read);
    }
    return bytes;
}

Result<FolderContents> PosixFileSystem::ReadFolder(const std::string& folder,
                                                   std::size_t maxEntries) const {
    return ReadFolderContents(folder, maxEntries);
}

}  // namespace pixcinch
