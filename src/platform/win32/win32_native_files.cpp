#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/platform/native_files.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
// clang-format off
#include <shellapi.h>
// clang-format on

namespace pixcinch::native {
namespace {

using win32::LastErrorMessage;
using win32::Widen;

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

HANDLE HandleOf(std::FILE* file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// Hands an open handle to the C library as a binary stream; the stream then
// owns it. Closes the handle when that fails.
FilePtr StreamOver(HANDLE handle, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FilePtr stream(_fdopen(fd, mode));
    if (!stream)
        _close(fd);
    return stream;
}

}  // namespace

PathKind KindAt(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PathKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return PathKind::Other;
    return PathKind::File;
}

OpenedFile OpenForReading(const std::string& path) {
    OpenedFile result;
    // Others may go on reading, writing, renaming or deleting the name while
    // we read, as they could on any other system. Backup semantics let a
    // folder open too, so that it is told apart from a missing file.
    const HANDLE handle = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
        result.problem = missing ? OpenedFile::Problem::Missing : OpenedFile::Problem::Failed;
        result.reason = win32::SystemMessage(error);
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        // A pipe or device could block forever or never end.
        result.problem = OpenedFile::Problem::NotAFile;
    } else if (!GetFileInformationByHandle(handle, &info)) {
        result.problem = OpenedFile::Problem::Failed;
        result.reason = LastErrorMessage();
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.problem = OpenedFile::Problem::Folder;
    }
    if (result.problem != OpenedFile::Problem::None) {
        CloseHandle(handle);
        return result;
    }
    result.file = StreamOver(handle, _O_RDONLY, "rb");
    if (!result.file) {
        result.problem = OpenedFile::Problem::Failed;
        result.reason = "the file cannot be opened as a stream";
        return result;
    }
    result.bytes = (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return result;
}

NewFile CreateNewFile(const std::string& path, const std::string& /*like*/) {
    // The new file takes the folder's inherited permissions; replacing a file
    // keeps no permission bits here, Windows has none.
    NewFile result;
    // CREATE_NEW fails on anything at the name, a link included.
    const HANDLE handle = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result.nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        result.reason =
            "cannot create a file in " + DirectoryOf(path) + ": " + win32::SystemMessage(error);
        return result;
    }
    result.file = StreamOver(handle, _O_RDWR, "w+b");
    if (!result.file) {
        result.reason = "cannot write the new file";
        DeleteFileW(Widen(path).c_str());
    }
    return result;
}

Status Truncate(std::FILE* file) {
    if (std::fflush(file) != 0)
        return Status::Failure("the file cannot be written");
    const HANDLE handle = HandleOf(file);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return Status::Failure(LastErrorMessage());
    std::rewind(file);
    return Status::Ok();
}

Status FlushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0 || std::ferror(file))
        return Status::Failure("the file cannot be written");
    // Without this a crash right after the move can leave an empty file under
    // the target's name: the move reaches the disk before the data.
    if (!FlushFileBuffers(HandleOf(file)))
        return Status::Failure(LastErrorMessage());
    return Status::Ok();
}

Status RenameOver(const std::string& from, const std::string& to) {
    if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Status::Failure(LastErrorMessage());
    return Status::Ok();
}

void RemoveQuietly(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (!DeleteFileW(wide.c_str()))
        RemoveDirectoryW(wide.c_str());
}

Result<FilePtr> ScratchFile() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return Status::Failure("there is no folder for temporary files");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = std::wstring(folder) + L"pixcinch-scratch-" +
                                  std::to_wstring(unsigned(random())) + L".tmp";
        // Deleted by the system when the last handle closes, also when the
        // process is killed.
        const HANDLE handle =
            CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return Status::Failure(win32::SystemMessage(error));
        }
        FilePtr file = StreamOver(handle, _O_RDWR, "w+b");
        if (!file)
            return Status::Failure("the temporary file cannot be opened as a stream");
        return file;
    }
    return Status::Failure("no free name for a temporary file");
}

// A positional read or write on a synchronous handle moves its file pointer,
// which the C library's stream relies on: it is put back afterwards.
class KeepPosition {
public:
    explicit KeepPosition(HANDLE handle) : m_handle(handle) {
        m_saved = SetFilePointerEx(handle, LARGE_INTEGER{}, &m_position, FILE_CURRENT);
    }
    ~KeepPosition() {
        if (m_saved)
            SetFilePointerEx(m_handle, m_position, nullptr, FILE_BEGIN);
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    HANDLE m_handle;
    LARGE_INTEGER m_position{};
    bool m_saved = false;
};

Status ReadAt(std::FILE* file, void* data, std::size_t size, std::int64_t offset) {
    const HANDLE handle = HandleOf(file);
    const KeepPosition keep(handle);
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD got = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(size, 1u << 30));
        if (!ReadFile(handle, bytes, chunk, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                return Status::Failure("the file ends too early");
            return Status::Failure(LastErrorMessage());
        }
        if (got == 0)
            return Status::Failure("the file ends too early");
        bytes += got;
        size -= got;
        offset += got;
    }
    return Status::Ok();
}

Status WriteAt(std::FILE* file, const void* data, std::size_t size, std::int64_t offset) {
    const HANDLE handle = HandleOf(file);
    const KeepPosition keep(handle);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD put = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(handle, bytes, chunk, &put, &at))
            return Status::Failure(LastErrorMessage());
        if (put == 0)
            return Status::Failure("the disk is full");
        bytes += put;
        size -= put;
        offset += put;
    }
    return Status::Ok();
}

std::string_view PathSeparators() {
    return "\\/";
}

void UseBinaryStandardStreams() {
    // Text mode would turn each "\n" answer into "\r\n" and stop reading at
    // the first Ctrl+Z byte of a path.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(win32::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace pixcinch::native
