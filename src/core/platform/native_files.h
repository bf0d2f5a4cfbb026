#pragma once

// Files as the JPEG codec and the editor program reach them, on the system's
// own terms: paths are UTF-8 text, streams are binary, and every name is
// judged without following a link. Qt-free; posix/ and win32/ each hold one
// implementation, and the build picks one.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/status.h"

namespace pixcinch::native {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What a name stands for, judged without following a link.
enum class PathKind { Missing, File, Folder, Link, Other };
PathKind KindAt(const std::string& path);

struct OpenedFile {
    enum class Problem { None, Missing, Folder, NotAFile, Failed };
    Problem problem = Problem::None;
    std::string reason;  // the system's words, when problem is Failed
    FilePtr file;        // binary, at its start; set only when problem is None
    std::int64_t bytes = 0;
};

// Opens an existing regular file for reading. What is judged (folder, device,
// size) is the very file then read, even if the name is replaced meanwhile.
OpenedFile OpenForReading(const std::string& path);

struct NewFile {
    bool nameTaken = false;  // something already exists at the path: pick another
    std::string reason;      // why nothing was created, when not nameTaken
    FilePtr file;            // binary, for writing; set when the file was created
};

// Creates a file that did not exist before, never opening what someone else
// put at the path (a link included). Where the system has permission bits, the
// file gets those of `like` when that is a regular file, the usual ones for a
// new file otherwise.
NewFile CreateNewFile(const std::string& path, const std::string& like);

// Empties a file open for writing and puts its position back at the start.
Status Truncate(std::FILE* file);

// Flushes the stream and waits until its bytes are on the disk.
Status FlushToDisk(std::FILE* file);

// Puts the file `from` in place of `to` in one step, replacing whatever `to`
// names (a link itself, not the file it points to). Durable when it returns.
Status RenameOver(const std::string& from, const std::string& to);

// Removes a file or an empty folder; a failure leaves it behind, nothing worse.
void RemoveQuietly(const std::string& path);

// An unnamed scratch file for the process alone, gone when it is closed or
// the process ends.
Result<FilePtr> ScratchFile();

// Positional reads and writes that leave the stream's own position alone;
// the stream's unwritten buffer is not seen by them.
Status ReadAt(std::FILE* file, void* data, std::size_t size, std::int64_t offset);
Status WriteAt(std::FILE* file, const void* data, std::size_t size, std::int64_t offset);

// The characters that end a folder name in a path: "/" here, "\\/" on Windows.
std::string_view PathSeparators();

// Standard input and output as raw bytes: no line-end or end-of-file
// translation of the records the editor exchanges.
void UseBinaryStandardStreams();

// The program's arguments after its name, as UTF-8 text whatever the
// system's code page: `argv` itself here, the wide command line on Windows,
// where `argv` holds only what the ANSI code page can spell.
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace pixcinch::native
