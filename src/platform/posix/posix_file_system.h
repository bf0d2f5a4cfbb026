#pragma once

#include "platform/file_system.h"

namespace pixcinch {

class PosixFileSystem final : public FileSystem {
public:
    bool FileExists(const QString& path) const override;
    Status DeleteFile(const QString& path) override;
    PathKind KindOf(const QString& path) const override;
    Result<qint64> FileSize(const QString& path) const override;
    Status RemoveFilesMatching(const QString& folder, const QStringList& patterns) override;
    Status RenameFile(const QString& oldPath, const QString& newPath) override;
    Status ReplaceFile(const QString& source, const QString& target) override;
};

}  // namespace pixcinch
