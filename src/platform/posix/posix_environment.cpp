#include "platform/posix/posix_environment.h"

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

Result<QString> PosixEnvironment::PrivateWorkDirectory(const QString& tmpValue) {
    const QString name = QStringLiteral("pixcinch-%1").arg(::geteuid());
    if (!tmpValue.isEmpty())
        return MakePrivateDirectory(tmpValue, name);
    const QString runtime = EnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return MakePrivateDirectory(runtime, name);
    return MakePrivateDirectory(QDir::tempPath(), name);
}

}  // namespace pixcinch
