#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// Moves and replacements are written against POSIX directly: QFile::rename
// across file systems removes the source before the copy is known to be
// complete, and QSaveFile cannot keep a link's target or the old permission
// bits, so neither gives the guarantees the user's pictures need.

namespace pixcinch {
namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString SystemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

Status Failed(const QString& what, const QString& path) {
    return Status::Failure(QStringLiteral("%1 \"%2\": %3").arg(what, path, SystemReason()));
}

// Closes a descriptor on every path out of a function.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

QString DirectoryOf(const QString& path) {
    const QString dir = QFileInfo(path).absolutePath();
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

// Makes the directory entry changes durable, so that after a crash the
// renamed file is found under its new name.
void SyncDirectory(const QString& dir) {
    Fd fd(::open(Native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

constexpr char kTempMarker[] = ".pixcinch-";

// The hidden name a copy on its way to `target` may carry for a moment:
// ".<name>.pixcinch-XXXXXX".
QByteArray TempTemplate(const QString& target) {
    return Native(DirectoryOf(target) + QLatin1String("/.") + QFileInfo(target).fileName() +
                  QLatin1String(kTempMarker) + QLatin1String("XXXXXX"));
}

// Whether `name` is such a hidden name.
bool IsTempName(const QByteArray& name) {
    const qsizetype marker = name.lastIndexOf(kTempMarker);
    if (!name.startsWith('.') || marker < 1 ||
        name.size() - marker != qsizetype(sizeof kTempMarker) - 1 + 6)
        return false;
    for (qsizetype i = marker + qsizetype(sizeof kTempMarker) - 1; i < name.size(); ++i)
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
    explicit TempBeside(const QString& target) : m_template(TempTemplate(target)) {
        // A nameless file is given its name through /proc.
        if (::access("/proc/self/fd", X_OK) == 0)
            m_fd = ::open(Native(DirectoryOf(target)).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          0600);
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
            ::unlink(m_path.constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Gives the file the name `path`; fails with EEXIST when the name is
    // taken, and never replaces anything.
    bool LinkAs(const QByteArray& path) {
        if (!m_named)
            return ::linkat(AT_FDCWD, ProcPath().constData(), AT_FDCWD, path.constData(),
                            AT_SYMLINK_FOLLOW) == 0;
        return ::link(m_path.constData(), path.constData()) == 0;
    }

    // Puts the file in place of `path` in one rename. A nameless file needs
    // a hidden name first, for as long as the rename takes.
    bool ReplaceAt(const QByteArray& path) {
        if (!m_named && !NameHidden())
            return false;
        if (::rename(m_path.constData(), path.constData()) != 0)
            return false;
        m_kept = true;
        return true;
    }

private:
    QByteArray ProcPath() const { return "/proc/self/fd/" + QByteArray::number(m_fd); }

    bool NameHidden() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = m_template;
            // mkstemp's own name picking, without keeping the file it makes.
            const int probe = ::mkostemp(m_path.data(), O_CLOEXEC);
            if (probe < 0)
                return false;
            ::close(probe);
            ::unlink(m_path.constData());
            if (LinkAs(m_path)) {
                m_named = true;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    QByteArray m_template;
    QByteArray m_path;
    int m_fd = -1;
    bool m_named = false;  // the file has a name in the folder
    bool m_kept = false;
};

// Removes the hidden copies that saves into `dir` left when they were
// killed: ours, and no longer locked by a save that is still going.
void ClearLeftovers(const QString& dir) {
    DIR* listing = ::opendir(Native(dir).constData());
    if (!listing)
        return;
    const int dirFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!IsTempName(name))
            continue;
        struct stat named {};
        if (::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        Fd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(dirFd, name.constData(), 0);
    }
    ::closedir(listing);
}

// Copies the whole of `source` into the open descriptor and flushes it to disk.
Status CopyInto(const QString& source, int outFd) {
    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return Failed(QStringLiteral("Cannot read"), source);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Failed(QStringLiteral("Cannot read"), source);
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(outFd, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return Status::Failure(
                    QStringLiteral("Cannot write the copy: %1").arg(SystemReason()));
            }
            done += put;
        }
    }
    if (::fsync(outFd) != 0)
        return Status::Failure(QStringLiteral("Cannot flush the copy: %1").arg(SystemReason()));
    return Status::Ok();
}

}  // namespace

bool PosixFileSystem::FileExists(const QString& path) const {
    struct stat st {};
    return !path.isEmpty() && ::stat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

Status PosixFileSystem::DeleteFile(const QString& path) {
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0)
        return Failed(QStringLiteral("Cannot delete"), path);
    if (S_ISDIR(st.st_mode))
        return Status::Failure(QStringLiteral("Cannot delete \"%1\": it is a folder").arg(path));
    // A non-forced delete leaves read-only files alone, even for an
    // administrator, for whom access() would say yes.
    const bool noWriteBits =
        S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (noWriteBits || (S_ISREG(st.st_mode) && ::access(Native(path).constData(), W_OK) != 0))
        return Status::Failure(
            QStringLiteral("Cannot delete \"%1\": the file is read-only").arg(path));
    if (::unlink(Native(path).constData()) != 0)
        return Failed(QStringLiteral("Cannot delete"), path);
    return Status::Ok();
}

Result<qint64> PosixFileSystem::FileSize(const QString& path) const {
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0)
        return Failed(QStringLiteral("Cannot find"), path);
    if (!S_ISREG(st.st_mode))
        return Status::Failure(QStringLiteral("\"%1\" is not a file").arg(path));
    return qint64(st.st_size);
}

PathKind PosixFileSystem::KindOf(const QString& path) const {
    const QByteArray native = Native(path);
    struct stat st {};
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0)
        return PathKind::Nothing;
    if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &st) != 0)
        return PathKind::DanglingLink;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    return PathKind::Other;
}

Status PosixFileSystem::RemoveFilesMatching(const QString& folder, const QStringList& patterns) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    Status result = Status::Ok();
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (::unlink(Native(path).constData()) != 0 && result)
            result = Failed(QStringLiteral("Cannot delete"), path);
    }
    return result;
}

Status PosixFileSystem::RenameFile(const QString& oldPath, const QString& newPath) {
    const QByteArray from = Native(oldPath);
    const QByteArray to = Native(newPath);
    struct stat st {};
    if (::stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Status::Failure(QStringLiteral("There is no file \"%1\" to move").arg(oldPath));
    struct stat existing {};
    if (::lstat(to.constData(), &existing) == 0)
        return Status::Failure(QStringLiteral("\"%1\" already exists").arg(newPath));
    ClearLeftovers(DirectoryOf(newPath));

    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        SyncDirectory(DirectoryOf(newPath));
        return Status::Ok();
    }
    if (errno == EEXIST)
        return Status::Failure(QStringLiteral("\"%1\" already exists").arg(newPath));
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return Failed(QStringLiteral("Cannot move the file to"), newPath);

    // Another file system (or one without no-replace renames): copy beside
    // the target, link it into place (which fails rather than replaces), and
    // only then remove the original.
    TempBeside temp(newPath);
    if (!temp.valid())
        return Failed(QStringLiteral("Cannot write in the folder of"), newPath);
    if (Status copied = CopyInto(oldPath, temp.fd()); !copied)
        return copied;
    ::fchmod(temp.fd(), st.st_mode & 07777);
    if (!temp.LinkAs(to))
        return errno == EEXIST
                   ? Status::Failure(QStringLiteral("\"%1\" already exists").arg(newPath))
                   : Failed(QStringLiteral("Cannot move the file to"), newPath);
    SyncDirectory(DirectoryOf(newPath));
    if (::unlink(from.constData()) != 0)
        return Failed(QStringLiteral("The file was copied, but the original could not be removed:"),
                      oldPath);
    return Status::Ok();
}

Status PosixFileSystem::ReplaceFile(const QString& source, const QString& target) {
    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat sourceStat {};
    if (in.get() < 0 || ::fstat(in.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return Status::Failure(QStringLiteral("There is no file \"%1\" to save").arg(source));

    // Replace what the link points to, so the link itself stays.
    QString realTarget = target;
    struct stat targetStat {};
    if (::lstat(Native(target).constData(), &targetStat) == 0 && S_ISLNK(targetStat.st_mode)) {
        const QString resolved = QFileInfo(target).canonicalFilePath();
        if (resolved.isEmpty())
            return Status::Failure(QStringLiteral("\"%1\" is a link to nothing").arg(target));
        realTarget = resolved;
    }
    mode_t mode = 0;
    if (::stat(Native(realTarget).constData(), &targetStat) == 0) {
        if (!S_ISREG(targetStat.st_mode))
            return Status::Failure(QStringLiteral("\"%1\" is not a file").arg(target));
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            return Status::Ok();  // already the same file: nothing to move
        mode = targetStat.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const QString targetDir = DirectoryOf(realTarget);
    const QByteArray to = Native(realTarget);
    ClearLeftovers(targetDir);

    // On the same file system the work file itself takes the old file's
    // place: no copy, so no space is needed and a full disk cannot stop it.
    struct stat dirStat {};
    if (::stat(Native(targetDir).constData(), &dirStat) == 0 &&
        dirStat.st_dev == sourceStat.st_dev) {
        // Its data must be on disk before a name the user knows points at it.
        if (::fsync(in.get()) != 0)
            return Failed(QStringLiteral("Cannot write to disk"), source);
        if (::fchmod(in.get(), mode) != 0)
            return Failed(QStringLiteral("Cannot set the permissions of"), source);
        if (::rename(Native(source).constData(), to.constData()) == 0) {
            SyncDirectory(targetDir);
            return Status::Ok();
        }
        // Two mounts of one file system share a device but refuse renames
        // between them: copy as across file systems.
        if (errno != EXDEV)
            return Failed(QStringLiteral("Cannot replace"), target);
    }

    TempBeside temp(realTarget);
    if (!temp.valid())
        return Failed(QStringLiteral("Cannot write in the folder of"), target);
    if (Status copied = CopyInto(source, temp.fd()); !copied)
        return copied;
    if (::fchmod(temp.fd(), mode) != 0)
        return Failed(QStringLiteral("Cannot set the permissions of the copy for"), target);
    if (!temp.ReplaceAt(to))
        return Failed(QStringLiteral("Cannot replace"), target);
    SyncDirectory(targetDir);
    if (::unlink(Native(source).constData()) != 0)
        return Failed(
            QStringLiteral("The picture was saved, but the work file could not be removed:"),
            source);
    return Status::Ok();
}

}  // namespace pixcinch
