#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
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

// A temporary file beside `target`, removed again unless Keep() is called.
class TempBeside {
public:
    explicit TempBeside(const QString& target) {
        const QFileInfo info(target);
        m_path = Native(DirectoryOf(target) + QLatin1String("/.") + info.fileName() +
                        QLatin1String(".pixcinch-XXXXXX"));
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        m_created = m_fd >= 0;
    }
    ~TempBeside() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_kept)
            ::unlink(m_path.constData());
    }
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const char* path() const { return m_path.constData(); }
    QString displayPath() const { return QFile::decodeName(m_path); }
    // Closes the descriptor, reporting a failed close (late write errors
    // on some file systems arrive here).
    bool Close() {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }
    void Keep() { m_kept = true; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_created = false;
    bool m_kept = false;
};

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

Status PosixFileSystem::RenameFile(const QString& oldPath, const QString& newPath) {
    const QByteArray from = Native(oldPath);
    const QByteArray to = Native(newPath);
    struct stat st {};
    if (::stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Status::Failure(QStringLiteral("There is no file \"%1\" to move").arg(oldPath));
    struct stat existing {};
    if (::lstat(to.constData(), &existing) == 0)
        return Status::Failure(QStringLiteral("\"%1\" already exists").arg(newPath));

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
    if (!temp.Close())
        return Failed(QStringLiteral("Cannot write"), newPath);
    if (::link(temp.path(), to.constData()) != 0)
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
    struct stat sourceStat {};
    if (::stat(Native(source).constData(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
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

    TempBeside temp(realTarget);
    if (!temp.valid())
        return Failed(QStringLiteral("Cannot write in the folder of"), target);
    if (Status copied = CopyInto(source, temp.fd()); !copied)
        return copied;
    if (::fchmod(temp.fd(), mode) != 0)
        return Failed(QStringLiteral("Cannot set the permissions of"), temp.displayPath());
    if (!temp.Close())
        return Failed(QStringLiteral("Cannot write"), target);
    if (::rename(temp.path(), Native(realTarget).constData()) != 0)
        return Failed(QStringLiteral("Cannot replace"), target);
    temp.Keep();
    SyncDirectory(DirectoryOf(realTarget));
    if (::unlink(Native(source).constData()) != 0)
        return Failed(
            QStringLiteral("The picture was saved, but the work file could not be removed:"),
            source);
    return Status::Ok();
}

}  // namespace pixcinch
