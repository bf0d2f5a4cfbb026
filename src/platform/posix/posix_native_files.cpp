#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/platform/native_files.h"

namespace pixcinch::native {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

PathKind KindAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISLNK(st.st_mode))
        return PathKind::Link;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Other;
}

OpenedFile OpenForReading(const std::string& path) {
    OpenedFile result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        result.problem = error == ENOENT || error == ENOTDIR ? OpenedFile::Problem::Missing
                                                             : OpenedFile::Problem::Failed;
        result.reason = Reason(error);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.problem = OpenedFile::Problem::Failed;
        result.reason = Reason(errno);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        // A FIFO or device could block forever or never end.
        result.problem =
            S_ISDIR(st.st_mode) ? OpenedFile::Problem::Folder : OpenedFile::Problem::NotAFile;
        ::close(fd);
        return result;
    }
    result.file.reset(::fdopen(fd, "rb"));
    if (!result.file) {
        result.problem = OpenedFile::Problem::Failed;
        result.reason = Reason(errno);
        ::close(fd);
        return result;
    }
    result.bytes = st.st_size;
    return result;
}

NewFile CreateNewFile(const std::string& path, const std::string& like) {
    NewFile result;
    // Made with its mode, as any program makes a file (the umask applies):
    // the editor may not change a file's permissions once it exists.
    mode_t mode = 0666;
    struct stat st {};
    if (!like.empty() && ::lstat(like.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 0777;  // a replacement keeps the replaced file's permissions
    // O_EXCL: never open a file (or follow a link) someone else put there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        result.nameTaken = errno == EEXIST;
        result.reason = "cannot create a file in " + DirectoryOf(path) + ": " + Reason(errno);
        return result;
    }
    result.file.reset(::fdopen(fd, "wb"));
    if (!result.file) {
        result.reason = "cannot write the new file: " + Reason(errno);
        ::close(fd);
        ::unlink(path.c_str());
    }
    return result;
}

Status Truncate(std::FILE* file) {
    if (std::fflush(file) != 0 || ::ftruncate(fileno(file), 0) != 0)
        return Status::Failure(Reason(errno));
    std::rewind(file);
    return Status::Ok();
}

Status FlushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0 || std::ferror(file))
        return Status::Failure(Reason(std::ferror(file) ? EIO : errno));
    // Without fsync a crash right after a rename can leave an empty file under
    // the target's name: the rename reaches the disk before the data.
    if (::fsync(fileno(file)) != 0)
        return Status::Failure(Reason(errno));
    return Status::Ok();
}

Status RenameOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Status::Failure(Reason(errno));
    // Make the rename itself durable; the data is already safe if this fails.
    const int dir = ::open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Status::Ok();
}

void RemoveQuietly(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno == EISDIR)
        ::rmdir(path.c_str());
}

Result<FilePtr> ScratchFile() {
    // tmpfile() is unlinked from the start: nothing is left behind even if
    // the process is killed mid-way.
    FilePtr file(std::tmpfile());
    if (!file)
        return Status::Failure(Reason(errno));
    return file;
}

Status ReadAt(std::FILE* file, void* data, std::size_t size, std::int64_t offset) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fileno(file), bytes, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Status::Failure(Reason(errno));
        if (n == 0)
            return Status::Failure("the file ends too early");
        bytes += n;
        size -= std::size_t(n);
        offset += n;
    }
    return Status::Ok();
}

Status WriteAt(std::FILE* file, const void* data, std::size_t size, std::int64_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fileno(file), bytes, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Status::Failure(Reason(n < 0 ? errno : ENOSPC));
        bytes += n;
        size -= std::size_t(n);
        offset += n;
    }
    return Status::Ok();
}

std::string_view PathSeparators() {
    return "/";
}

void UseBinaryStandardStreams() {
    // Nothing to do: POSIX streams carry bytes unchanged.
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

}  // namespace pixcinch::native
