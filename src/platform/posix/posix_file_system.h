/*
 * Implements the FileSystem interface for POSIX and adds no data members, so a call works from its
 * arguments alone.
 */
#pragma once

#include <string>
#include <vector>

#include "core/platform/file_system.h"

namespace pixcinch {

// Since every method is marked override, changing a signature in FileSystem stops this class
// compiling until it is changed here too.
class PosixFileSystem final : public FileSystem {
public:
    bool FileExists(const std::string& path) const override;
    // Not const, like the other calls that change the disk: code holding a const reference can
    // query and read, but not modify.
    Status DeleteFile(const std::string& path) override;
    PathKind KindOf(const std::string& path) const override;
    // Signed 64-bit like ReadWholeFile's maxBytes, so the two compare without a conversion.
    Result<std::int64_t> FileSize(const std::string& path) const override;
    Status RemoveFilesMatching(const std::string& folder,
                               const std::vector<std::string>& patterns) override;
    Status RenameFile(const std::string& oldPath, const std::string& newPath) override;
    Status ReplaceFile(const std::string& source, const std::string& target) override;
    Status CreateFolder(const std::string& path) override;
    Status RemoveEmptyFolder(const std::string& path) override;
    Status WriteNewFile(const std::string& path, const std::string& bytes) override;
    Result<std::string> ReadWholeFile(const std::string& path,
                                      std::int64_t maxBytes) const override;
    // maxEntries is unsigned: a negative argument would wrap to a huge limit.
    Result<FolderContents> ReadFolder(const std::string& folder,
                                      std::size_t maxEntries) const override;
};

}  // namespace pixcinch
