#include "platform/posix/freedesktop_trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/platform/shown_name.h"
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
        return Status::Failure("\"" + ShownName(source) +
                               "\" cannot be read: " + SystemReason(errno));
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return Status::Failure("\"" + ShownName(target) +
                               "\" cannot be written: " + SystemReason(errno));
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

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Writes `text` into a new file at `path`, flushed.
bool WriteNew(const std::string& path, const std::string& text) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    return fd.get() >= 0 && WriteAll(fd.get(), text.data(), text.size()) &&
           ::fsync(fd.get()) == 0 && fd.Close();
}

std::string ReadSmall(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char text[4096];
    const ssize_t got = fd.get() < 0 ? -1 : ::read(fd.get(), text, sizeof text);
    return got > 0 ? std::string(text, std::size_t(got)) : std::string();
}

// The names a piece of work under way keeps in the trash's own staging
// folder: what it makes is whole there before any of it appears in files/
// and info/, and the claim says which entry it is making or taking away.
struct Staged {
    std::string claim;  // the entry's name
    std::string data;   // the picture, linked or copied
    std::string info;   // the info file's text
};

Staged StagedNames(const std::string& staging, const std::string& stem) {
    return {staging + "/" + stem + ".claim", staging + "/" + stem + ".data",
            staging + "/" + stem + ".info"};
}

// After a kill, an entry of the claim is either whole, and stays, or half
// made, and what of it is there goes. Only files that are the staged files
// themselves are removed, never another entry that happens to share the name.
void FinishClaim(const std::string& trash, const Staged& staged) {
    const std::string name = ReadSmall(staged.claim);
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
        const std::string info = trash + "/info/" + name + ".trashinfo";
        const std::string file = trash + "/files/" + name;
        const bool ourInfo = SameFile(info, staged.info);
        const bool ourFile = SameFile(file, staged.data);
        if (ourInfo != ourFile) {
            if (ourInfo)
                ::unlink(info.c_str());
            if (ourFile)
                ::unlink(file.c_str());
        }
    }
    ::unlink(staged.claim.c_str());
    ::unlink(staged.data.c_str());
    ::unlink(staged.info.c_str());
}

// Every claim left by a Pixcinch that was killed, finished, and the staging
// folder emptied; the caller holds the staging lock alone.
void RemoveLeftovers(const std::string& trash, const std::string& staging) {
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(staging.c_str())) {
        while (const dirent* entry = ::readdir(folder))
            names.push_back(entry->d_name);
        ::closedir(folder);
    }
    const std::string suffix = ".claim";
    for (const std::string& name : names)
        if (name.size() > suffix.size() && name.ends_with(suffix))
            FinishClaim(trash, StagedNames(staging, name.substr(0, name.size() - suffix.size())));
    for (const std::string& name : names)
        if (name.ends_with(".data") || name.ends_with(".info"))
            ::unlink((staging + "/" + name).c_str());
}

// Holds the staging folder's lock: shared while an entry is made or taken
// away, alone while leftovers are cleared.
class StagingLock {
public:
    explicit StagingLock(const std::string& staging)
        : m_fd(::open((staging + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    bool valid() const { return m_fd.get() >= 0; }
    bool TryAlone() { return ::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0; }
    bool Shared() { return ::flock(m_fd.get(), LOCK_SH) == 0; }

private:
    Fd m_fd;
};

// A fresh stem for this piece of work's staged files.
std::string NewStem(const std::string& staging) {
    std::string claim = staging + "/XXXXXX.claim";
    Fd fd(::mkstemps(claim.data(), 6));
    if (fd.get() < 0)
        return {};
    const std::string name = NameOf(claim);
    return name.substr(0, name.size() - 6);
}

// Writes the claim: which entry this work is about.
bool Claim(const Staged& staged, const std::string& name) {
    Fd fd(::open(staged.claim.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    return fd.get() >= 0 && WriteAll(fd.get(), name.data(), name.size()) &&
           ::fsync(fd.get()) == 0 && fd.Close();
}

constexpr const char* kStagingFolder = "/.pixcinch-staging";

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

namespace {

// Makes the entry for the picture at `real` from the staged files: the
// picture and its info file are made whole in the staging folder first, then
// given their names in info/ and files/, each only where the name is free.
// A kill between the two leaves a claim that the next use of the trash
// finishes.
Result<std::string> MakeEntry(const std::string& real, const std::string& path,
                              const std::string& trash, const Staged& staged) {
    auto refused = [&path](int error) {
        return Status::Failure("The trash cannot take \"" + ShownName(path) +
                               "\": " + SystemReason(error));
    };
    // A second name for the picture where it can have one, else a copy.
    if (::link(real.c_str(), staged.data.c_str()) != 0) {
        const int failure = errno;
        if (failure != EXDEV && failure != EPERM && failure != EMLINK && failure != ENOTSUP)
            return refused(failure);
        if (Status copied = CopyNew(real, staged.data); !copied)
            return copied;
    }
    const std::string info =
        "[Trash Info]\nPath=" + PercentEncoded(real) + "\nDeletionDate=" + DeletionDate() + "\n";
    if (!WriteNew(staged.info, info))
        return refused(errno);

    const std::string name = NameOf(real);
    for (int n = 1; n <= kMaxSameName; ++n) {
        const std::string candidate = Candidate(name, n);
        const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        const std::string filesPath = trash + "/files/" + candidate;
        if (!Claim(staged, candidate))
            return refused(errno);
        // The info file claims the name; a name taken under files/ alone (an
        // entry half restored by hand) only means: try the next name.
        if (::link(staged.info.c_str(), infoPath.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return refused(errno);
        }
        if (::link(staged.data.c_str(), filesPath.c_str()) == 0)
            return filesPath;
        const int failure = errno;
        ::unlink(infoPath.c_str());
        if (failure != EEXIST)
            return refused(failure);
    }
    return Status::Failure("The trash holds too many files called \"" + ShownName(name) + "\"");
}

}  // namespace

Result<std::string> FreedesktopTrash::KeepInTrash(const std::string& path) {
    // A link is replaced through to its file, so that file is what to keep.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return Status::Failure("\"" + ShownName(path) + "\" cannot be found");
    const std::string real = resolved.get();

    const std::string trash = HomeTrash();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(trash).parent_path(), error);
    if (error || !IsFolder(std::filesystem::path(trash).parent_path().string()))
        return Status::Failure("The trash folder \"" + trash + "\" cannot be made");
    const std::string staging = trash + kStagingFolder;
    for (const std::string& folder : {trash, trash + "/files", trash + "/info", staging}) {
        if (Status made = MakePrivateFolder(folder); !made)
            return made;
    }

    // What a Pixcinch killed earlier left half done is finished first,
    // unless another one is at work in the trash right now.
    StagingLock lock(staging);
    if (!lock.valid())
        return Status::Failure("The trash cannot take \"" + ShownName(path) +
                               "\": " + SystemReason(errno));
    if (lock.TryAlone())
        RemoveLeftovers(trash, staging);
    const std::string stem = lock.Shared() ? NewStem(staging) : std::string();
    if (stem.empty())
        return Status::Failure("The trash cannot take \"" + ShownName(path) +
                               "\": " + SystemReason(errno));
    const Staged staged = StagedNames(staging, stem);
    const Result<std::string> entry = MakeEntry(real, path, trash, staged);
    // The claim goes first: from then on the staged files are mere leftovers.
    ::unlink(staged.claim.c_str());
    ::unlink(staged.data.c_str());
    ::unlink(staged.info.c_str());
    return entry;
}

void FreedesktopTrash::Withdraw(const std::string& trashedPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path entry = fs::absolute(trashedPath, error);
    const std::string name = entry.filename().string();
    const std::string trash = entry.parent_path().parent_path().lexically_normal().string();
    const std::string info = trash + "/info/" + name + ".trashinfo";
    // The entry's two names are kept in a claim while they go, so that a
    // kill between them leaves nothing the next use of the trash cannot
    // finish.
    const std::string staging = trash + kStagingFolder;
    StagingLock lock(staging);
    const std::string stem = lock.valid() && lock.Shared() ? NewStem(staging) : std::string();
    if (!stem.empty()) {
        const Staged staged = StagedNames(staging, stem);
        if (Claim(staged, name) && ::link(trashedPath.c_str(), staged.data.c_str()) == 0 &&
            ::link(info.c_str(), staged.info.c_str()) == 0) {
            ::unlink(info.c_str());
            ::unlink(trashedPath.c_str());
        }
        ::unlink(staged.claim.c_str());
        ::unlink(staged.data.c_str());
        ::unlink(staged.info.c_str());
    }
    ::unlink(info.c_str());
    ::unlink(trashedPath.c_str());
}

}  // namespace pixcinch
