#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/status.h"

namespace pixcinch {

class FileSystem;

// The endings of the pictures Pixcinch opens: the JPEG names first, then
// those of the formats the editor turns into JPEG. Matched in any letter case.
inline constexpr std::string_view kJpegEndings[] = {".jpg", ".jpeg", ".jpe", ".jfif"};
inline constexpr std::string_view kOtherPictureEndings[] = {".heic", ".heif", ".hif",
                                                            ".png",  ".webp", ".avif"};

// True when the file name ends in one of the JPEG extensions, in any letter case.
bool HasJpegName(std::string_view path);
// True when it ends in any of the endings above: a name Pixcinch opens.
bool HasPictureName(std::string_view path);
// The endings above for the user: ".jpg, .jpeg, ... or .avif".
std::string PictureEndingsText();

// The name a shrunk picture is saved under, which always holds a JPEG: a JPEG
// name as it is, another picture's ending replaced by ".jpg" (IMG_1.HEIC
// gives IMG_1.jpg), and ".jpg" added to any other name. Works on a bare name
// and on a full path alike, since only the ending changes.
std::string JpegNameFor(std::string_view name);

// One thing dropped onto the main window, as the front-end received it.
struct DroppedItem {
    bool localFile = false;  // a file on this computer
    std::string text;        // its path when it is one, else how it reads (a web address)
};

// The one picture a drop onto the main window names: a single local file with
// a picture's name. Anything else is refused with a reason for the user.
Result<std::string> DroppedPicture(const std::vector<DroppedItem>& items, const FileSystem& files);

// The pictures of a drop of several files onto the main window, for the
// Shrink Several Pictures window, which explains each one it cannot use.
// Only what is not a file on this computer is refused, with a reason.
Result<std::vector<std::string>> DroppedPictures(const std::vector<DroppedItem>& items);

// What the command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // Full paths of the photos to open at start: one for the main window,
    // several for the Shrink Several Pictures window.
    std::vector<std::string> pictures;
    std::string error;  // for Action::Error, one line for the user
};

// Reads the arguments after the program's name (UTF-8). A photo is given as a
// path, made absolute against `currentDir`, or as a file: URL; "--" ends the
// options. `separator` is the system's: with '\\' the Windows rules apply
// (drive letters, "\\\\server" paths, either slash). Each photo is an
// argument of its own, as Send To and file managers pass a selection.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& currentDir, char separator = '/');

std::string CommandLineHelp();
std::string CommandLineVersion();

}  // namespace pixcinch
