#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/status.h"

namespace pixcinch {

// What a path names.
enum class PathKind {
    Nothing,
    File,          // a file, or a link to one
    Folder,        // a folder, or a link to one
    DanglingLink,  // a link to nothing
    Other,         // a device, a pipe, a socket
};

// What a folder holds: its bytes, those of the folders below it included
// (links are not followed), and the names directly in it.
struct FolderContents {
    std::int64_t bytes = 0;
    std::vector<std::string> names;
};

// The folder's contents as the standard library reads them; what the
// systems' ReadFolder give.
Result<FolderContents> ReadFolderContents(const std::string& folder, std::size_t maxEntries);

// Files on disk. Paths are full paths in the platform's own form.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // True exactly when a regular file (not a directory) exists at the path.
    virtual bool FileExists(const std::string& path) const = 0;

    // Removes a file, without force: a file the user may not write (read-only)
    // is refused, as the user would expect from a careful program.
    virtual Status DeleteFile(const std::string& path) = 0;

    virtual PathKind KindOf(const std::string& path) const = 0;

    virtual Result<std::int64_t> FileSize(const std::string& path) const = 0;

    // Removes the files and links in `folder` (not below it) whose names
    // match one of the wildcard patterns, hidden ones included. Says what
    // could not be removed.
    virtual Status RemoveFilesMatching(const std::string& folder,
                                       const std::vector<std::string>& patterns) = 0;

    // Moves a file, also into another directory or onto another file system.
    // Never replaces anything at the new path; the old file is removed only
    // once the new one is completely in place.
    virtual Status RenameFile(const std::string& oldPath, const std::string& newPath) = 0;

    // Gives `target` the content of `source`, then removes `source`. At every
    // moment `target` holds either its old or its new content, complete: on
    // the same file system `source` itself, flushed, takes the target's
    // place in one rename; elsewhere a flushed copy beside it does. Keeps the
    // target's permission bits; a target that is a symbolic link has the
    // file it points to replaced.
    //
    // Both moves write copies where nobody sees them where the system allows
    // it, and remove the hidden copies that killed saves left in the folder.
    virtual Status ReplaceFile(const std::string& source, const std::string& target) = 0;

    // Makes a folder inside an existing one, readable by others as the
    // user's files are; a folder already there is fine.
    virtual Status CreateFolder(const std::string& path) = 0;
    // Removes a folder only when it holds nothing.
    virtual Status RemoveEmptyFolder(const std::string& path) = 0;

    // Makes a new file holding `bytes`, flushed; a name already taken is
    // refused, never replaced (nor a link there followed).
    virtual Status WriteNewFile(const std::string& path, const std::string& bytes) {
        (void)bytes;
        return Status::Failure("\"" + path + "\" cannot be written here");
    }
    // A file's bytes, unread; a file larger than `maxBytes` is refused.
    virtual Result<std::string> ReadWholeFile(const std::string& path,
                                              std::int64_t maxBytes) const {
        (void)maxBytes;
        return Status::Failure("\"" + path + "\" cannot be read here");
    }

    // Looks through a folder; at most `maxEntries` entries in all are looked
    // at, and a folder holding more is a failure.
    virtual Result<FolderContents> ReadFolder(const std::string& folder,
                                              std::size_t maxEntries) const {
        (void)maxEntries;
        return Status::Failure("\"" + folder + "\" cannot be looked through here");
    }
};

}  // namespace pixcinch
