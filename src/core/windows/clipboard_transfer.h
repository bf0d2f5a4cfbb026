#pragma once

// Copy and Paste as both windows do them. Copy puts results on the
// clipboard as files and as picture data: the JPEG's own bytes, and a PNG and
// a bitmap the locked-down editor makes from it, off the event thread. Paste
// takes copied files, or picture data written unread into the private work
// folder under a name for its type, to be measured and shrunk like a picked
// file. Nothing here decodes a picture.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/background.h"
#include "core/platform/clipboard.h"
#include "core/platform/status.h"

namespace pixcinch {

struct Platform;

inline constexpr const char* kNoPictureOnClipboard =
    "The clipboard holds no picture. Copy a picture or a picture file, then paste again.";

// "Pasted picture.png" and the others; what a new paste replaces.
std::string PastedName(PastedType type);
inline constexpr const char* kPastedPattern = "Pasted picture.*";
inline constexpr const char* kPastedStem = "Pasted picture.";

// The clipboard's picture data as the file it becomes: its name and bytes (a
// DIB given its file header, checked against the data); the failure says, in
// the user's words, why there is nothing to paste.
struct PastedFile {
    std::string name;
    std::string bytes;
};
Result<PastedFile> PastedFileOf(const ClipboardHolding& holding);

// Writes it into `folder`, a picture pasted before replaced (else beside
// it: "Pasted picture 2.png"). Returns the new file's path.
enum class Pasting { ReplacesPrevious, Beside };
Result<std::string> SavePasted(const PastedFile& pasted, const std::string& folder, char separator,
                               Platform& platform, Pasting pasting);

// What a copy found: the pictures as they went onto the clipboard, and what
// could not be made, for the status line.
struct CopyOutcome {
    Status placed = Status::Ok();  // whether anything went onto the clipboard
    std::string missing;           // why the PNG and bitmap are not there; empty when they are
};

// Copies `files` (results, JPEG) to the clipboard: all of them as files, and
// the first also as picture data, made in `scratchFolder` by the editor.
// `done` is called on the event thread once the clipboard holds them, unless
// the returned task has been dropped.
std::unique_ptr<BackgroundTask> StartCopy(Platform& platform, const std::vector<std::string>& files,
                                          const std::string& scratchFolder, char separator,
                                          std::function<void(const CopyOutcome&)> done);

}  // namespace pixcinch
