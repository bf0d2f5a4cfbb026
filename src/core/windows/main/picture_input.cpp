/*
 * Turns dropped items and command-line arguments into picture paths, or into a reason the user can
 * read. Endings are compared in one place, without regard to letter case, and both the drop check
 * and the naming of saved JPEGs build on that. A command-line photo passes through URL decoding,
 * an empty check, joining with the current directory and separator conversion, in that order.
 * Nothing is kept between calls, and the disk is asked only when a single dropped file is checked.
 */
#include "core/windows/main/picture_input.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>

#include "core/platform/app_info.h"
#include "core/platform/file_system.h"
#include "core/platform/shown_name.h"

namespace pixcinch {
namespace {

// The cast matters: std::tolower is undefined for negative values other than EOF, and the bytes of
// a UTF-8 name above 127 are negative where char is signed.
char Lower(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    // The length test has to come first, because std::equal reads as many characters from `text`
    // as `start` holds.
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    // Without the length test the unsigned subtraction would wrap around for a text shorter than
    // the ending, and substr would throw.
    return text.size() >= end.size() &&
           StartsWithNoCase(text.substr(text.size() - end.size()), end);
}

// Gives 0 to 15, or -1 for anything that is not a hex digit, which PercentDecoded uses as its test
// before it combines two digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX sequences turned back into their bytes; a stray "%" stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the very end is copied unchanged.
        // "%20" gives 2 * 16 + 0 = 32, a space, and the two digits are then skipped.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            decoded += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The local path a file: URL names, or nothing when it names another computer.
std::optional<std::string> LocalFileOf(std::string_view url, char separator) {
    // The caller has already matched "file:" in any letter case; on a text shorter than those five
    // characters substr would throw.
    std::string_view rest = url.substr(std::string_view("file:").size());
    std::string_view host;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        host = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // The length of 9 makes this an exact match; the prefix test alone would also accept a longer
    // host that merely begins with "localhost".
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost")))
        return std::nullopt;
    // A query or a fragment is not part of the file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding comes after the cut at "?" and "#", so a name that holds an encoded "%23" keeps its
    // "#" instead of being shortened there.
    std::string path = PercentDecoded(rest);
    // "file:///C:/photo.jpg" names C:/photo.jpg on Windows.
    if (separator == '\\' && path.size() >= 3 && path[0] == '/' &&
        std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
        path.erase(0, 1);
    return path;
}

bool IsAbsolute(std::string_view path, char separator) {
    if (separator != '\\')
        return path.starts_with('/');
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return drive || path.starts_with("\\\\") || path.starts_with("//");
}

// The path with the system's own separators.
std::string Native(std::string path, char separator) {
    // Only for Windows: elsewhere a backslash is an ordinary character in a file name and must
    // stay.
    if (separator == '\\')
        std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

bool HasJpegName(std::string_view path) {
    return std::any_of(std::begin(kJpegEndings), std::end(kJpegEndings),
                       [path](std::string_view ending) { return EndsWithNoCase(path, ending); });
}

bool HasPictureName(std::string_view path) {
    return HasJpegName(path) ||
           std::any_of(std::begin(kOtherPictureEndings), std::end(kOtherPictureEndings),
                       [path](std::string_view ending) { return EndsWithNoCase(path, ending); });
}

std::string PictureEndingsText() {
    std::vector<std::string_view> endings(std::begin(kJpegEndings), std::end(kJpegEndings));
    endings.insert(endings.end(), std::begin(kOtherPictureEndings), std::end(kOtherPictureEndings));
    std::string text;
    // The first ending gets nothing before it, the last gets " or " and those between get a comma,
    // so three endings would read ".a, .b or .c".
    for (std::size_t i = 0; i < endings.size(); ++i)
        text += std::string(i == 0                    ? ""
                            : i + 1 == endings.size() ? " or "
                                                      : ", ") +
                std::string(endings[i]);
    return text;
}

std::string JpegNameFor(std::string_view name) {
    if (HasJpegName(name))
        return std::string(name);
    // Only the matched ending is cut: "photo.webp" has 10 characters, less 5 leaves "photo", which
    // becomes "photo.jpg".
    for (std::string_view ending : kOtherPictureEndings)
        if (EndsWithNoCase(name, ending))
            return std::string(name.substr(0, name.size() - ending.size())) + ".jpg";
    return std::string(name) + ".jpg";
}

Result<std::string> DroppedPicture(const std::vector<DroppedItem>& items, const FileSystem& files) {
    if (items.empty())
        return Status::Failure(
            "Only a picture can be dropped here. "
            "Drop one picture file from a folder onto the window.");
    if (items.size() > 1)
        return Status::Failure(std::to_string(items.size()) +
                               " files were dropped. Pixcinch shrinks one picture at a "
                               "time: drop a single picture file onto the window.");
    const DroppedItem& item = items.front();
    if (!item.localFile)
        return Status::Failure("\"" + ShownName(item.text) +
                               "\" is not a file on this computer. Save the picture "
                               "in a folder first, then drop that file onto the window.");
    // The name is tested first, so the disk is not asked about a file whose ending already rules
    // it out.
    if (!HasPictureName(item.text) || !files.FileExists(item.text))
        return Status::Failure("\"" + ShownName(item.text) +
                               "\" is not a picture file. Pixcinch shrinks files whose "
                               "names end in " +
                               PictureEndingsText() + ".");
    return item.text;
}

namespace {

// One photo argument as a full path in the system's form, or why it is not one.
Result<std::string> PhotoPath(std::string photo, const std::string& currentDir, char separator) {
    if (StartsWithNoCase(photo, "file:")) {
        const std::optional<std::string> local = LocalFileOf(photo, separator);
        if (!local)
            return Status::Failure("'" + ShownName(photo) + "' is not a local file");
        // Replaced only after the failure message above has quoted the address as it was typed.
        photo = *local;
    }
    // Must stand before the join below, where an empty name would turn into the current directory
    // itself. A bare "file:" ends here too.
    if (photo.empty())
        return Status::Failure("the photo's name is empty");
    if (!IsAbsolute(photo, separator)) {
        // Keeps a root directory from gaining a second separator: "/" and "a.jpg" give "/a.jpg",
        // while "/home" gets one added.
        const bool endsInSeparator =
            !currentDir.empty() && (currentDir.back() == '/' || currentDir.back() == separator);
        photo = currentDir + (endsInSeparator ? "" : std::string(1, separator)) + photo;
    }
    // Converted last, so that slashes from the current directory and from a URL are changed as
    // well.
    return Native(photo, separator);
}

}  // namespace

Result<std::vector<std::string>> DroppedPictures(const std::vector<DroppedItem>& items) {
    std::vector<std::string> pictures;
    // One item that is not a local file refuses the whole drop, and the paths gathered so far are
    // discarded. Names and existence are not checked here; an empty drop gives an empty list.
    for (const DroppedItem& item : items) {
        if (!item.localFile)
            return Status::Failure("\"" + ShownName(item.text) +
                                   "\" is not a file on this computer. Save the pictures "
                                   "in a folder first, then drop those files onto the window.");
        pictures.push_back(item.text);
    }
    return pictures;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& currentDir, char separator) {
    CommandLine result;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // Only the first "--" is swallowed. Whatever follows is taken as a photo, so a name such
        // as "-a.jpg" can be given after it.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            // Returns at once, so help or version wins over photos and errors that came earlier on
            // the line.
            return {CommandLine::Action::Help, {}, {}};
        } else if (!optionsEnded && (argument == "-v" || argument == "--version")) {
            return {CommandLine::Action::Version, {}, {}};
        } else if (!optionsEnded && argument.starts_with('-') && argument != "-") {
            // The loop goes on after an error, so that a later "--help" is still answered. A later
            // unknown option replaces the message, and photos already gathered are dropped. A lone
            // "-" is not an option and is read as a photo's name.
            result = {CommandLine::Action::Error, {}, "unknown option '" + argument + "'"};
        } else if (result.action != CommandLine::Action::Error) {
            // Reached only while there is no error, so a bad photo cannot overwrite an earlier
            // message and no pictures are added beside one.
            const Result<std::string> photo = PhotoPath(argument, currentDir, separator);
            if (!photo)
                result = {CommandLine::Action::Error, {}, photo.reason()};
            else
                result.pictures.push_back(*photo);
        }
    }
    // Without arguments this is still Action::Run, with no pictures.
    return result;
}

std::string CommandLineHelp() {
    // The endings are written out by hand here, unlike in PictureEndingsText, so a change to the
    // lists in the header must be repeated in this text.
    return "Usage: pixcinch [PHOTO...]\n"
           "Makes photos smaller so that they can be sent by e-mail, as JPEG files.\n"
           "A photo may be a JPEG (.jpg, .jpeg, .jpe, .jfif), HEIC or HEIF (.heic,\n"
           ".heif, .hif), PNG (.png), WebP (.webp) or AVIF (.avif) file.\n"
           "\n"
           "With a photo named, the main window opens, measures it and starts\n"
           "shrinking it at once, as if it had been picked with Select File.\n"
           "With several, the Shrink Several Pictures window opens with them,\n"
           "to fit them together under a size limit.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n";
}

std::string CommandLineVersion() {
    const AppVersionNumber version = AppInfo::AppVersion();
    return AppInfo::AppTitle() + " " + std::to_string(version.major) + "." +
           std::to_string(version.minor) + "." + std::to_string(version.revision) + "\n";
}

}  // namespace pixcinch
