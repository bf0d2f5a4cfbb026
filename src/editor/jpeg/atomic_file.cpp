#include "editor/jpeg/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

namespace pixcinch::jpeg {
namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process umask, read without changing it: umask() can only be read by
// setting it, which would race with other threads creating files.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 022;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
    struct stat st {};
    mode_t mode = 0666 & ~CurrentUmask();
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail("the output path is a folder", 0);
            return;
        }
        if (S_ISREG(st.st_mode)) {
            mode = st.st_mode & 0777;  // replacing a file keeps its permissions
        }
    }
    const std::string directory = DirectoryOf(target);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        const std::string candidate = directory + "/." + NameOf(target) + "." + suffix + ".tmp";
        // O_EXCL: never open a file (or follow a link) someone else put there.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            Fail("cannot create a file in " + directory, errno);
            return;
        }
        temporary_ = candidate;
        if (::fchmod(fd, mode) != 0) {
            const int error = errno;
            ::close(fd);
            Fail("cannot set the new file's permissions", error);
            return;
        }
        stream_ = ::fdopen(fd, "wb");
        if (stream_ == nullptr) {
            const int error = errno;
            ::close(fd);
            Fail("cannot write the new file", error);
        }
        return;
    }
    Fail("cannot find a free temporary name in " + directory, 0);
}

AtomicFile::~AtomicFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!committed_ && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

bool AtomicFile::Fail(const std::string& what, int error) {
    error_ = what;
    if (error != 0) {
        error_ += std::string(": ") + std::strerror(error);
    }
    return false;
}

bool AtomicFile::Restart() {
    if (std::fflush(stream_) != 0 || ::ftruncate(fileno(stream_), 0) != 0) {
        return Fail("cannot rewrite the temporary file", errno);
    }
    std::rewind(stream_);
    return true;
}

long AtomicFile::Size() {
    std::fflush(stream_);
    return std::ftell(stream_);
}

bool AtomicFile::Commit() {
    if (stream_ == nullptr) {
        return Fail("the new file was not created", 0);
    }
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
        return Fail("cannot write the new file", std::ferror(stream_) ? EIO : errno);
    }
    // Without fsync a crash right after rename can leave an empty file under
    // the target's name: the rename reaches the disk before the data.
    if (::fsync(fileno(stream_)) != 0) {
        return Fail("cannot write the new file to disk", errno);
    }
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) {
        return Fail("cannot write the new file", errno);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Fail("cannot put the new file in place", errno);
    }
    committed_ = true;
    // Make the rename itself durable; the data is already safe if this fails.
    const int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace pixcinch::jpeg
