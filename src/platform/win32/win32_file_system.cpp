#include "platform/win32/win32_file_system.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "core/platform/native_files.h"
#include "core/platform/shown_name.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {
namespace {

Status Failed(const std::string& what, const std::string& path, DWORD error = GetLastError()) {
    return Status::Failure(what + " \"" + ShownName(path) + "\": " + SystemMessage(error));
}

// Keeps the separator, so a name can be appended directly: "C:\a\b.png" gives "C:\a\", and a bare
// name gives an empty text.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The volume and file number of the file at the path, which tell whether two
// names are one file.
bool Identity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Asking for no access rights is enough to read the file's information. A link is followed
    // here, so it has the same identity as the file it leads to.
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    return ok;
}

// A new file beside `target` with a name nobody uses, removed again unless kept.
class TempBeside {
public:
    explicit TempBeside(const std::string& target) {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && !m_file; ++attempt) {
            // For "C:\p\a.png" this gives a name like "C:\p\.a.png.12345.pixcinch". Being in the
            // target's folder lets the finished file take the target's place by a rename instead
            // of another copy.
            const std::string candidate = FolderOf(target) + "." + NameOf(target) + "." +
                                          std::to_string(random()) + ".pixcinch";
            native::NewFile created = native::CreateNewFile(candidate, target);
            // Only a taken name is worth another try; any other failure leaves its reason and ends
            // the search.
            if (created.nameTaken)
                continue;
            m_reason = created.reason;
            if (created.file) {
                m_file = std::move(created.file);
                // Set only together with the file, so the destructor cannot delete a file that
                // this object did not create.
                m_path = candidate;
            }
            return;
        }
    }
    ~TempBeside() {
        // The stream is closed first, so that the delete does not have to wait for our own open
        // handle.
        m_file.reset();
        if (!m_path.empty() && !m_kept)
            DeleteFileW(Widen(m_path).c_str());
    }
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    std::FILE* file() const { return m_file.get(); }
    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }
    // Flushes to disk and closes; false when any of it failed.
    Status Finish() {
        Status flushed = native::FlushToDisk(m_file.get());
        // The file is closed even when the flush failed, and the first failure is the one
        // reported. release() gives up ownership, so the destructor does not close the stream a
        // second time.
        if (std::fclose(m_file.release()) != 0 && flushed)
            flushed = Status::Failure("the file cannot be written");
        return flushed;
    }
    // To be called once the file has taken the target's place, since the temporary name is then no
    // longer ours to delete.
    void Keep() { m_kept = true; }

private:
    native::FilePtr m_file;
    std::string m_path;
    std::string m_reason;
    bool m_kept = false;
};

Status CopyInto(const std::string& source, std::FILE* out) {
    native::OpenedFile in = native::OpenForReading(source);
    if (!in.file)
        return Status::Failure("Cannot read \"" + ShownName(source) + "\": " + in.reason);
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.file.get());
        if (got == 0)
            break;
        if (std::fwrite(buffer, 1, got, out) != got)
            return Status::Failure("Cannot write the copy");
    }
    if (std::ferror(in.file.get()))
        return Status::Failure("Cannot read \"" + ShownName(source) + "\"");
    return Status::Ok();
}

}  // namespace

bool Win32FileSystem::FileExists(const std::string& path) const {
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    // If the attributes cannot be read, for whatever reason, the answer is that no file exists.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Status Win32FileSystem::DeleteFile(const std::string& path) {
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Failed("Cannot delete", path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Status::Failure("Cannot delete \"" + ShownName(path) + "\": it is a folder");
    // A delete without force leaves read-only files alone.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Status::Failure("Cannot delete \"" + ShownName(path) + "\": the file is read-only");
    if (!DeleteFileW(wide.c_str()))
        return Failed("Cannot delete", path);
    return Status::Ok();
}

PathKind Win32FileSystem::KindOf(const std::string& path) const {
    if (path.empty())
        return PathKind::Nothing;
    const std::wstring wide = Widen(path);
    // For a link these are the attributes of the link itself, so its target is looked up
    // separately below.
    const DWORD own = GetFileAttributesW(wide.c_str());
    if (own == INVALID_FILE_ATTRIBUTES)
        return PathKind::Nothing;
    DWORD attributes = own;
    if (own & FILE_ATTRIBUTE_REPARSE_POINT) {
        // What the link leads to, if anything.
        const HANDLE target =
            CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // Any failure to open the target counts as dangling, not only a missing one.
        if (target == INVALID_HANDLE_VALUE)
            return PathKind::DanglingLink;
        BY_HANDLE_FILE_INFORMATION info{};
        // If this fails, the link's own attributes decide the kind.
        if (GetFileInformationByHandle(target, &info))
            attributes = info.dwFileAttributes;
        CloseHandle(target);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? PathKind::Other : PathKind::File;
}

Status Win32FileSystem::RemoveFilesMatching(const std::string& folder,
                                            const std::vector<std::string>& patterns) {
    Status result = Status::Ok();
    for (const std::string& pattern : patterns) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(Widen(folder + "\\" + pattern).c_str(), &found);
        // A pattern that matches nothing is no failure; the next one is tried.
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const std::string path = folder + "\\" + Narrow(found.cFileName);
            // The delete runs for every match, while `result` keeps only the first failure. One
            // stubborn file therefore does not save the others.
            if (!DeleteFileW(Widen(path).c_str()) && result)
                result = Failed("Cannot delete", path);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return result;
}

Result<std::int64_t> Win32FileSystem::FileSize(const std::string& path) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data))
        return Failed("Cannot find", path);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Status::Failure("\"" + ShownName(path) + "\" is not a file");
    return (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

Status Win32FileSystem::RenameFile(const std::string& oldPath, const std::string& newPath) {
    if (!FileExists(oldPath))
        return Status::Failure("There is no file \"" + oldPath + "\" to move");
    if (GetFileAttributesW(Widen(newPath).c_str()) != INVALID_FILE_ATTRIBUTES)
        return Status::Failure("\"" + ShownName(newPath) + "\" already exists");
    // Without MOVEFILE_REPLACE_EXISTING the move fails rather than replaces;
    // across drives it copies, flushes, and only then removes the original.
    if (!MoveFileExW(Widen(oldPath).c_str(), Widen(newPath).c_str(),
                     MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return Status::Failure("\"" + ShownName(newPath) + "\" already exists");
        return Failed("Cannot move the file to", newPath, error);
    }
    return Status::Ok();
}

Status Win32FileSystem::ReplaceFile(const std::string& source, const std::string& target) {
    const std::wstring wideSource = Widen(source);
    const std::wstring wideTarget = Widen(target);
    BY_HANDLE_FILE_INFORMATION sourceInfo{};
    if (!FileExists(source) || !Identity(wideSource, sourceInfo))
        return Status::Failure("There is no file \"" + ShownName(source) + "\" to save");
    const DWORD targetAttributes = GetFileAttributesW(wideTarget.c_str());
    const bool targetExists = targetAttributes != INVALID_FILE_ATTRIBUTES;
    if (targetExists) {
        if (targetAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return Status::Failure("\"" + ShownName(target) + "\" is not a file");
        BY_HANDLE_FILE_INFORMATION targetInfo{};
        if (Identity(wideTarget, targetInfo) &&
            targetInfo.dwVolumeSerialNumber == sourceInfo.dwVolumeSerialNumber &&
            targetInfo.nFileIndexHigh == sourceInfo.nFileIndexHigh &&
            targetInfo.nFileIndexLow == sourceInfo.nFileIndexLow)
            return Status::Ok();  // already the same file: nothing to move
    }

    TempBeside temp(target);
    if (temp.file() == nullptr)
        return Status::Failure("Cannot write in the folder of \"" + target +
                               "\": " + temp.reason());
    if (Status copied = CopyInto(source, temp.file()); !copied)
        return copied;
    if (Status finished = temp.Finish(); !finished)
        return Status::Failure("Cannot write \"" + ShownName(target) + "\": " + finished.reason());
    const std::wstring wideTemp = Widen(temp.path());
    // ReplaceFileW keeps the replaced file's attributes and permissions; a
    // new target takes the new file's place in one flushed move.
    const bool replaced =
        targetExists ? ReplaceFileW(wideTarget.c_str(), wideTemp.c_str(), nullptr,
                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                     : MoveFileExW(wideTemp.c_str(), wideTarget.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced)
        return Failed("Cannot replace", target);
    temp.Keep();
    if (!DeleteFileW(wideSource.c_str()))
        return Failed("The picture was saved, but the work file could not be removed:", source);
    return Status::Ok();
}

Status Win32FileSystem::CreateFolder(const std::string& path) {
    if (CreateDirectoryW(Widen(path).c_str(), nullptr))
        return Status::Ok();
    // Saved at once, because KindOf makes system calls that may change the last error.
    const DWORD error = GetLastError();
    // A folder that is already there counts as success, also through a link; a file of that name
    // does not.
    if (error == ERROR_ALREADY_EXISTS && KindOf(path) == PathKind::Folder)
        return Status::Ok();
    return Failed("Cannot make the folder", path, error);
}

Status Win32FileSystem::RemoveEmptyFolder(const std::string& path) {
    // The system refuses a folder that still holds something, so no content is lost here.
    if (!RemoveDirectoryW(Widen(path).c_str()))
        return Failed("Cannot remove the folder", path);
    return Status::Ok();
}

Status Win32FileSystem::WriteNewFile(const std::string& path, const std::string& bytes) {
    const std::wstring wide = Widen(path);
    // CREATE_NEW refuses a name taken, a link there included.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Failed("Cannot write", path);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        ok = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(wide.c_str());
        return Failed("Cannot write", path, error);
    }
    return Status::Ok();
}

Result<std::string> Win32FileSystem::ReadWholeFile(const std::string& path,
                                                   std::int64_t maxBytes) const {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Failed("Cannot read", path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || GetFileType(file) != FILE_TYPE_DISK) {
        const Status failed = Failed("Cannot read", path);
        CloseHandle(file);
        return failed;
    }
    if (size.QuadPart > maxBytes) {
        CloseHandle(file);
        return Status::Failure("\"" + ShownName(path) + "\" is too large");
    }
    std::string bytes(std::size_t(size.QuadPart), '\0');
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        ok = ReadFile(file, bytes.data() + done, chunk, &got, nullptr) && got > 0;
        done += got;
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok)
        return Failed("Cannot read", path, error);
    return bytes;
}

Result<FolderContents> Win32FileSystem::ReadFolder(const std::string& folder,
                                                   std::size_t maxEntries) const {
    return ReadFolderContents(folder, maxEntries);
}

}  // namespace pixcinch::win32
