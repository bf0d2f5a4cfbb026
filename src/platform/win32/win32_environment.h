#pragma once

// The program's surroundings on Windows: environment variables, the real
// version of the system, where the program lives and its private work folder.

#include <optional>
#include <string>
#include <utility>

#include "core/platform/app_info.h"
#include "core/platform/environment.h"
#include "core/platform/status.h"

namespace pixcinch::win32 {

// The folder of one running copy of the program, held by a lock file in it
// that the system removes when the copy ends, however it ends.
class HeldFolder {
public:
    HeldFolder(std::string path, void* lock) : m_path(std::move(path)), m_lock(lock) {}
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept
        : m_path(std::move(other.m_path)), m_lock(std::exchange(other.m_lock, nullptr)) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    HeldFolder& operator=(HeldFolder&&) = delete;
    const std::string& path() const { return m_path; }
    // Removes the folder with all it holds, its lock last, and holds nothing
    // more.
    void Remove();

private:
    std::string m_path;
    void* m_lock;
};

class Win32Environment final : public Environment {
public:
    Win32Environment() = default;
    ~Win32Environment() override;
    Win32Environment(const Win32Environment&) = delete;
    Win32Environment& operator=(const Win32Environment&) = delete;

    // The variable's text, or an empty text when it is not set.
    std::string EnvironmentValue(const std::string& name) const override;

    // The version the system itself reports (RtlGetVersion), never the one
    // older programs are told for compatibility: major before the point.
    float OsVersionNumber() const override;

    char PathSeparator() const override { return '\\'; }

    // A folder only this running copy of the program uses, inside one only
    // this user can reach, with a stable name, under `tmpValue` when it is not
    // empty, otherwise under the user's temporary folder. The user's folder is
    // created when missing; refused when it is not a plain folder (a link or
    // junction included) or belongs to someone else; when it is ours but open
    // to others, it is closed again first. What copies no longer running left
    // there is removed first. Asked again, gives the same folder.
    Result<std::string> PrivateWorkDirectory(const std::string& tmpValue) override;

private:
    std::optional<HeldFolder> m_copyFolder;
};

// The checks behind PrivateWorkDirectory: the user's own folder.
Result<std::string> MakePrivateDirectory(const std::string& tmpValue);

// Makes a folder for this running copy inside `privateDir`, after removing
// the folders of copies no longer running.
Result<HeldFolder> ClaimCopyFolder(const std::string& privateDir);

// The number for a system version, compared with 6 to tell systems with a
// per-user temporary folder: 6.1 for major 6, minor 1.
float VersionNumber(unsigned long major, unsigned long minor);

// The folder that holds the running program, without a trailing backslash
// except at a drive root ("C:\").
std::string AppPath();

class Win32AppInfo final : public AppInfo {
public:
    std::string AppPath() const override { return win32::AppPath(); }
};

}  // namespace pixcinch::win32
