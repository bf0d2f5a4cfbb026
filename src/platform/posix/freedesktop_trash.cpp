#include "platform/posix/freedesktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/posix/posix_fd.h"

namespace pixcinch {
namespace {

using posix::Fd;
using posix::WriteAll;

// Entries per base name before the trash is called full; a real trash holds
// a handful of "photo.jpg"s, not thousands.
constexpr int kMaxSameName = 10'000;

std::string SystemReason(int error) {
    return std::strerror(error);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The trash folders are private to the user.
Status MakePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsFolder(path))
            return Status::Ok();
        errno = ENOTDIR;
    }
    return Status::Failure("The trash folder \"" + path +
                           "\" cannot be made: " + SystemReason(errno));
}

// "photo.jpg", then "photo.2.jpg", "photo.3.jpg"...
std::string Candidate(const std::string& name, int n) {
    if (n == 1)
        return name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + '.' + std::to_string(n);
    return name.substr(0, dot) + '.' + std::to_string(n) + name.substr(dot);
}

// A path as the trash info file holds it: every byte but letters, digits,
// "-._~" and "/" as %XX.
std::string PercentEncoded(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

// Now, in local time, as the trash info file holds it.
std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Copies `source` into a new file at `target`, flushed, with the source's
// permission bits; used when no hard link can reach the trash.
Status CopyNew(const std::string& source, const std::string& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        return Status::Failure("\"" + source + "\" cannot be read: " + SystemReason(errno));
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return Status::Failure("\"" + target + "\" cannot be written: " + SystemReason(errno));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !WriteAll(out.get(), buffer, std::size_t(got)) ||
            (got == 0 && (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::fsync(out.get()) != 0 ||
                          !out.Close()))) {
            const int error = errno;
            ::unlink(target.c_str());
            return Status::Failure("The copy in the trash cannot be written: " +
                                   SystemReason(error));
        }
        if (got == 0)
            return Status::Ok();
    }
}

}  // namespace

std::string FreedesktopTrash::HomeTrash() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string data = dataHome ? dataHome : "";
    if (data.empty() || data[0] != '/') {
        const char* home = std::getenv("HOME");
        data = std::string(home && *home ? home : "") + "/.local/share";
    }
    return data + "/Trash";
}

Result<std::string> FreedesktopTrash::KeepInTrash(const std::string& path) {
    // A link is replaced through to its file, so that file is what to keep.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return Status::Failure("\"" + path + "\" cannot be found");
    const std::string real = resolved.get();

    const std::string trash = HomeTrash();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(trash).parent_path(), error);
    if (error || !IsFolder(std::filesystem::path(trash).parent_path().string()))
        return Status::Failure("The trash folder \"" + trash + "\" cannot be made");
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) {
        if (Status made = MakePrivateFolder(folder); !made)
            return made;
    }

    const std::string info =
        "[Trash Info]\nPath=" + PercentEncoded(real) + "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string name = NameOf(real);
    for (int n = 1; n <= kMaxSameName; ++n) {
        const std::string candidate = Candidate(name, n);
        const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        const std::string filesPath = trash + "/files/" + candidate;
        // The info file claims the name: it is made first and exclusively.
        Fd infoFd(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (infoFd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return Status::Failure("The trash cannot take \"" + path +
                                   "\": " + SystemReason(errno));
        }
        const bool written = WriteAll(infoFd.get(), info.data(), info.size()) &&
                             ::fsync(infoFd.get()) == 0 && infoFd.Close();
        if (!written) {
            const int failure = errno;
            ::unlink(infoPath.c_str());
            return Status::Failure("The trash cannot take \"" + path +
                                   "\": " + SystemReason(failure));
        }
        if (::link(real.c_str(), filesPath.c_str()) == 0)
            return filesPath;
        const int failure = errno;
        if (failure == EEXIST) {
            ::unlink(infoPath.c_str());
            continue;
        }
        // Another file system, or one without hard links.
        if (failure == EXDEV || failure == EPERM || failure == EMLINK || failure == ENOTSUP) {
            const Status copied = CopyNew(real, filesPath);
            if (copied)
                return filesPath;
            ::unlink(infoPath.c_str());
            // A name taken under files/ alone (an entry half restored by
            // hand) only means: try the next name.
            if (Exists(filesPath))
                continue;
            return copied;
        }
        ::unlink(infoPath.c_str());
        return Status::Failure("The trash cannot take \"" + path + "\": " + SystemReason(failure));
    }
    return Status::Failure("The trash holds too many files called \"" + name + "\"");
}

void FreedesktopTrash::Withdraw(const std::string& trashedPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path entry = fs::absolute(trashedPath, error);
    const fs::path info =
        (entry.parent_path() / ".." / "info" / (entry.filename().string() + ".trashinfo"))
            .lexically_normal();
    ::unlink(trashedPath.c_str());
    ::unlink(info.c_str());
}

}  // namespace pixcinch
