#include "platform/posix/posix_environment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace pixcinch {

QString PosixEnvironment::EnvironmentValue(const QString& name) const {
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

float PosixEnvironment::OsVersionNumber() const {
    // Version numbers of this family only split systems with a per-user
    // temporary directory (6 and later) from older ones; every system this
    // code runs on has one.
    return 10.0f;
}

Result<QString> MakePrivateDirectory(const QString& base, const QString& name) {
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Status::Failure(QStringLiteral("Cannot create the work folder \"%1\": %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // The name is predictable, so someone else may have made it first: trust
    // it only when it is a real folder of ours that nobody else can enter.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return Status::Failure(QStringLiteral("Cannot use the work folder \"%1\": %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        return Status::Failure(QStringLiteral("The work folder \"%1\" is not a folder").arg(path));
    if (st.st_uid != ::geteuid())
        return Status::Failure(
            QStringLiteral("The work folder \"%1\" belongs to another user").arg(path));
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return Status::Failure(
            QStringLiteral("The work folder \"%1\" is open to other users").arg(path));
    return path;
}

namespace {

constexpr char kCopyPrefix[] = "copy-";
constexpr char kLockName[] = "lock";

QString Reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Names that copies using the private folder itself gave their work file
// and the editor's temporary files.
bool IsOldWorkFile(const char* name) {
    return std::strcmp(name, "smaller.jpg") == 0 ||
           (std::strncmp(name, ".smaller.jpg.", 13) == 0) ||
           std::strncmp(name, ".pixcinch-editor-", 17) == 0;
}

// Removes the folder `name` in `parentFd` when the copy that made it no
// longer holds its lock. The lock file goes last, so an interrupted removal
// is finished by the next copy that starts.
void RemoveIfAbandoned(int parentFd, const char* name) {
    const int dirFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return;
    }
    // No lock file: the folder is still being made, or is not ours to judge.
    const int lockFd = ::openat(dirFd, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        while (const dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
                std::strcmp(entry->d_name, kLockName) != 0)
                ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::unlinkat(dirFd, kLockName, 0);
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
    }
    if (lockFd >= 0)
        ::close(lockFd);
    ::closedir(listing);
}

void ClearAbandoned(const QString& privateDir) {
    DIR* listing = ::opendir(QFile::encodeName(privateDir).constData());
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

Result<HeldFolder> ClaimCopyFolder(const QString& privateDir) {
    ClearAbandoned(privateDir);

    // The folder is made and locked under a name the clearing above ignores,
    // and only then given its real name: no other copy starting at the same
    // moment can take it for abandoned.
    QByteArray making = QFile::encodeName(privateDir + QStringLiteral("/.making-XXXXXX"));
    if (!::mkdtemp(making.data()))
        return Status::Failure(
            QStringLiteral("Cannot create a work folder in \"%1\": %2").arg(privateDir, Reason()));
    const int lockFd = ::open((making + '/' + kLockName).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const QString why = Reason();
        if (lockFd >= 0) {
            ::close(lockFd);
            ::unlink((making + '/' + kLockName).constData());
        }
        ::rmdir(making.constData());
        return Status::Failure(
            QStringLiteral("Cannot lock a work folder in \"%1\": %2").arg(privateDir, why));
    }
    const qsizetype suffix = making.lastIndexOf('-') + 1;
    const QByteArray held = QFile::encodeName(privateDir) + '/' + kCopyPrefix + making.mid(suffix);
    if (::rename(making.constData(), held.constData()) != 0) {
        const QString why = Reason();
        ::close(lockFd);
        ::unlink((making + '/' + kLockName).constData());
        ::rmdir(making.constData());
        return Status::Failure(
            QStringLiteral("Cannot create a work folder in \"%1\": %2").arg(privateDir, why));
    }
    return HeldFolder(QFile::decodeName(held), lockFd);
}

Result<QString> PosixEnvironment::PrivateWorkDirectory(const QString& tmpValue) {
    if (m_copyFolder)
        return m_copyFolder->path();
    const QString name = QStringLiteral("pixcinch-%1").arg(::geteuid());
    const QString runtime = EnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString base = !tmpValue.isEmpty()                            ? tmpValue
                         : !runtime.isEmpty() && QDir(runtime).exists() ? runtime
                                                                        : QDir::tempPath();
    const Result<QString> privateDir = MakePrivateDirectory(base, name);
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
