#pragma once

// Files on disk with Windows semantics. Paths are full paths in UTF-8.

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/file_system.h"
#include "core/platform/status.h"

namespace pixcinch::win32 {

// What a path names; a device is Other.
using PathKind = pixcinch::PathKind;

class Win32FileSystem final : public FileSystem {
public:
    // True exactly when a file (not a folder) exists at the path.
    bool FileExists(const std::string& path) const override;

    // Removes a file without force: a read-only file is refused, as the user
    // would expect from a careful program.
    Status DeleteFile(const std::string& path) override;

    PathKind KindOf(const std::string& path) const override;

    Result<std::int64_t> FileSize(const std::string& path) const override;

    // Removes the files in `folder` (not below it) whose names match one of
    // the wildcard patterns, hidden ones included. Says what could not be
    // removed.
    Status RemoveFilesMatching(const std::string& folder,
                               const std::vector<std::string>& patterns) override;

    // Moves a file, also into another folder or onto another drive. Never
    // replaces anything at the new path; a copy across drives is complete on
    // disk before the old file is removed.
    Status RenameFile(const std::string& oldPath, const std::string& newPath) override;

    // Gives `target` the content of `source`, then removes `source`. At every
    // moment `target` holds either its old or its new content, complete: the
    // new content is written and flushed beside it and takes its place in one
    // step, keeping the replaced file's attributes and permissions.
    Status ReplaceFile(const std::string& source, const std::string& target) override;
    Status CreateFolder(const std::string& path) override;
    Status RemoveEmptyFolder(const std::string& path) override;
    Status WriteNewFile(const std::string& path, const std::string& bytes) override;
    Result<std::string> ReadWholeFile(const std::string& path,
                                      std::int64_t maxBytes) const override;
    Result<FolderContents> ReadFolder(const std::string& folder,
                                      std::size_t maxEntries) const override;
};

}  // namespace pixcinch::win32
