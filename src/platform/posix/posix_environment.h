#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/platform/environment.h"

namespace pixcinch {

// A folder of one running copy of the program, held by a lock on a file in
// it for as long as this object lives.
class HeldFolder {
public:
    HeldFolder(std::string path, int lockFd) : m_path(std::move(path)), m_lockFd(lockFd) {}
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept
        : m_path(std::move(other.m_path)), m_lockFd(std::exchange(other.m_lockFd, -1)) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    HeldFolder& operator=(HeldFolder&&) = delete;
    const std::string& path() const { return m_path; }
    // Removes the folder with all it holds, its lock last, and holds nothing
    // more.
    void Remove();

private:
    std::string m_path;
    int m_lockFd;
};

class PosixEnvironment final : public Environment {
public:
    PosixEnvironment() = default;
    ~PosixEnvironment() override;
    PosixEnvironment(const PosixEnvironment&) = delete;
    PosixEnvironment& operator=(const PosixEnvironment&) = delete;
    std::string EnvironmentValue(const std::string& name) const override;
    float OsVersionNumber() const override;
    char PathSeparator() const override { return '/'; }
    Result<std::string> PrivateWorkDirectory(const std::string& tmpValue) override;

private:
    std::optional<HeldFolder> m_copyFolder;
};

// The checks behind PrivateWorkDirectory, for a given base directory.
Result<std::string> MakePrivateDirectory(const std::string& base, const std::string& name);

// Makes a folder for this running copy inside `privateDir`, after removing
// the folders of copies no longer running and the work files that copies
// which used `privateDir` itself left there.
Result<HeldFolder> ClaimCopyFolder(const std::string& privateDir);

}  // namespace pixcinch
