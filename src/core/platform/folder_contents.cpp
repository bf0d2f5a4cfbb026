// Looking through a folder with the standard library, the same on every
// system: paths cross std::filesystem as UTF-8, never in a code page.

#include <filesystem>

#include "core/platform/file_system.h"
#include "core/platform/utf8_path.h"

namespace pixcinch {

Result<FolderContents> ReadFolderContents(const std::string& folder, std::size_t maxEntries) {
    namespace fs = std::filesystem;
    FolderContents contents;
    std::error_code ec;
    std::size_t seen = 0;
    // Links are looked at, not followed: the bytes are the folder's own.
    for (fs::recursive_directory_iterator
             it(PathFromUtf8(folder), fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        if (++seen > maxEntries)
            return Status::Failure("\"" + folder + "\" holds too many files to look through");
        const fs::directory_entry& entry = *it;
        if (it.depth() == 0)
            contents.names.push_back(Utf8FromPath(entry.path().filename()));
        std::error_code sized;
        if (entry.is_regular_file(sized) && !entry.is_symlink(sized)) {
            const std::uintmax_t bytes = entry.file_size(sized);
            if (!sized)
                contents.bytes += std::int64_t(bytes);
        }
    }
    if (ec)
        return Status::Failure("\"" + folder + "\" cannot be looked through: " + ec.message());
    return contents;
}

}  // namespace pixcinch
