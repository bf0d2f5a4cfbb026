#pragma once

#include <optional>
#include <utility>

#include "platform/environment.h"

namespace pixcinch {

// A folder of one running copy of the program, held by a lock on a file in
// it for as long as this object lives.
class HeldFolder {
public:
    HeldFolder(QString path, int lockFd) : m_path(std::move(path)), m_lockFd(lockFd) {}
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept
        : m_path(std::move(other.m_path)), m_lockFd(std::exchange(other.m_lockFd, -1)) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    HeldFolder& operator=(HeldFolder&&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_lockFd;
};

class PosixEnvironment final : public Environment {
public:
    QString EnvironmentValue(const QString& name) const override;
    float OsVersionNumber() const override;
    QChar PathSeparator() const override { return QLatin1Char('/'); }
    Result<QString> PrivateWorkDirectory(const QString& tmpValue) override;

private:
    std::optional<HeldFolder> m_copyFolder;
};

// The checks behind PrivateWorkDirectory, for a given base directory.
Result<QString> MakePrivateDirectory(const QString& base, const QString& name);

// Makes a folder for this running copy inside `privateDir`, after removing
// the folders of copies no longer running and the work files that copies
// which used `privateDir` itself left there.
Result<HeldFolder> ClaimCopyFolder(const QString& privateDir);

}  // namespace pixcinch
