/*
 * Keeps a file's content in the user's trash under a free name while leaving the original in
 * place, and can take that entry out again. An entry has two halves: info/NAME.trashinfo is
 * created first to reserve the name, then files/NAME receives the content, as a hard link where
 * possible and otherwise as a flushed copy. If the second half fails, the info file is removed
 * again before the next name is tried or the error returned. The path KeepInTrash returns is what
 * Withdraw needs to find and delete both halves.
 */
#include "frontends/qt/platform/freedesktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <utility>

#include "frontends/qt/qt_text.h"

namespace pixcinch {
namespace {

// Entries per base name before the trash is called full; a real trash holds
// a handful of "photo.jpg"s, not thousands.
constexpr int kMaxSameName = 10'000;

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Owns one descriptor and closes it at the end of its scope, so the many early returns below need
// no cleanup of their own. A negative value from a failed open is held but not closed.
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
    // Reports a failed close, which can be the first sign of a failed write. The member becomes -1
    // before the call, so the destructor cannot close the same number twice.
    bool Close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// The trash folders are private to the user.
Status MakePrivateFolder(const QString& path) {
    // An existing folder keeps its permissions; 0700 applies to a new one. EEXIST also comes when
    // a plain file has the name, which isDir() turns into the ENOTDIR reported below.
    if (::mkdir(Native(path).constData(), 0700) == 0 || errno == EEXIST) {
        if (QFileInfo(path).isDir())
            return Status::Ok();
        errno = ENOTDIR;
    }
    return Status::Failure(U(QStringLiteral("The trash folder \"%1\" cannot be made: %2")
                                 .arg(path, SystemReason(errno))));
}

// "photo.jpg", then "photo.2.jpg", "photo.3.jpg"...
QString Candidate(const QString& name, int n) {
    if (n == 1)
        return name;
    // The number goes before the last dot: with n = 2, "photo.tar.gz" becomes "photo.tar.2.gz". A
    // name with no dot, or just a leading one, gets it at the end: ".profile" becomes
    // ".profile.2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + QLatin1Char('.') + QString::number(n);
    return name.left(dot) + QLatin1Char('.') + QString::number(n) + name.mid(dot);
}

// A write may take fewer bytes than asked: if 4096 of 65536 go out, the loop continues with the
// remaining 61440. On false, errno still holds the reason for the caller.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        size -= size_t(put);
    }
    return true;
}

// Copies `source` into a new file at `target`, flushed, with the source's
// permission bits; used when no hard link can reach the trash.
Status CopyNew(const QString& source, const QString& target) {
    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        return Status::Failure(
            U(QStringLiteral("\"%1\" cannot be read: %2").arg(source, SystemReason(errno))));
    // O_EXCL keeps an existing file untouched and makes the call fail, which lets KeepInTrash move
    // on to the next name. The copy stays private (0600) until its content is complete.
    Fd out(::open(Native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return Status::Failure(
            U(QStringLiteral("\"%1\" cannot be written: %2").arg(target, SystemReason(errno))));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file (got == 0) also passes through here, so a failed fchmod, fsync or close
        // removes the partial copy just as a failed read or write does. The mask 07777 keeps the
        // permission bits and drops the file type.
        if (got < 0 || !WriteAll(out.get(), buffer, size_t(got)) ||
            (got == 0 && (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::fsync(out.get()) != 0 ||
                          !out.Close()))) {
            // Saved first, since unlink may overwrite errno.
            const int error = errno;
            ::unlink(Native(target).constData());
            return Status::Failure(U(QStringLiteral("The copy in the trash cannot be written: %1")
                                         .arg(SystemReason(error))));
        }
        if (got == 0)
            return Status::Ok();
    }
}

}  // namespace

QString FreedesktopTrash::HomeTrash() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

// The original stays where it is. After a hard link both names share one content, so a caller must
// replace the original with a new file; writing into it in place would change the kept one too.
Result<std::string> FreedesktopTrash::KeepInTrash(const std::string& utf8Path) {
    const QString path = Q(utf8Path);
    // A link is replaced through to its file, so that file is what to keep.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return Status::Failure(U(QStringLiteral("\"%1\" cannot be found").arg(path)));

    const QString trash = HomeTrash();
    if (!QDir().mkpath(QFileInfo(trash).absolutePath()))
        return Status::Failure(
            U(QStringLiteral("The trash folder \"%1\" cannot be made").arg(trash)));
    for (const QString& folder :
         {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (Status made = MakePrivateFolder(folder); !made)
            return made;
    }

    // The path is percent-encoded byte by byte with its slashes kept, so "/a b.jpg" is written as
    // "/a%20b.jpg" and a line feed in a name cannot start a new line. The date is local time.
    const QByteArray info =
        QByteArrayLiteral("[Trash Info]\nPath=") + Native(real).toPercentEncoding("/") +
        QByteArrayLiteral("\nDeletionDate=") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        '\n';
    const QString name = QFileInfo(real).fileName();
    for (int n = 1; n <= kMaxSameName; ++n) {
        const QString candidate = Candidate(name, n);
        const QString infoPath =
            trash + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo");
        const QString filesPath = trash + QStringLiteral("/files/") + candidate;
        // The info file claims the name: it is made first and exclusively.
        Fd infoFd(
            ::open(Native(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (infoFd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return Status::Failure(U(
                QStringLiteral("The trash cannot take \"%1\": %2").arg(path, SystemReason(errno))));
        }
        const bool written = WriteAll(infoFd.get(), info.constData(), size_t(info.size())) &&
                             ::fsync(infoFd.get()) == 0 && infoFd.Close();
        if (!written) {
            const int error = errno;
            ::unlink(Native(infoPath).constData());
            return Status::Failure(U(
                QStringLiteral("The trash cannot take \"%1\": %2").arg(path, SystemReason(error))));
        }
        // link() never overwrites: a name already taken under files/ gives EEXIST, and the claim
        // on it is given up.
        if (::link(Native(real).constData(), Native(filesPath).constData()) == 0)
            return U(filesPath);
        const int error = errno;
        if (error == EEXIST) {
            ::unlink(Native(infoPath).constData());
            continue;
        }
        // Another file system, or one without hard links.
        if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP) {
            const Status copied = CopyNew(real, filesPath);
            if (copied)
                return U(filesPath);
            ::unlink(Native(infoPath).constData());
            // A name taken under files/ alone (an entry half restored by
            // hand) only means: try the next name.
            if (QFileInfo::exists(filesPath))
                continue;
            return copied;
        }
        ::unlink(Native(infoPath).constData());
        return Status::Failure(
            U(QStringLiteral("The trash cannot take \"%1\": %2").arg(path, SystemReason(error))));
    }
    return Status::Failure(
        U(QStringLiteral("The trash holds too many files called \"%1\"").arg(name)));
}

void FreedesktopTrash::Withdraw(const std::string& utf8TrashedPath) {
    const QString trashedPath = Q(utf8TrashedPath);
    const QFileInfo entry(trashedPath);
    // From ".../Trash/files/photo.2.jpg" this builds
    // ".../Trash/files/../info/photo.2.jpg.trashinfo", which cleanPath shortens to
    // ".../Trash/info/photo.2.jpg.trashinfo". Failures to delete are not reported.
    const QString info = entry.dir().absolutePath() + QStringLiteral("/../info/") +
                         entry.fileName() + QStringLiteral(".trashinfo");
    ::unlink(Native(trashedPath).constData());
    ::unlink(Native(QDir::cleanPath(info)).constData());
}

}  // namespace pixcinch
