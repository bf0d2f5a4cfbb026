// Opening the picture for a decoder, and the limits every decoder keeps.

#include "core/codec/sources/picture_file.h"

namespace pixcinch::codec {

// On failure the result carries a problem, a text for the user, no file and a size of 0. Only the
// last return hands over an open file, which the result then owns.
PictureFile OpenPicture(const std::string& path) {
    PictureFile result;
    native::OpenedFile opened = native::OpenForReading(path);
    switch (opened.problem) {
        case native::OpenedFile::Problem::None:
            break;
        case native::OpenedFile::Problem::Missing:
            return {jpeg::Problem::Missing, "the file does not exist", {}, 0};
        case native::OpenedFile::Problem::Folder:
            return {jpeg::Problem::Unreadable, "this is a folder, not a file", {}, 0};
        case native::OpenedFile::Problem::NotAFile:
            return {jpeg::Problem::Unreadable, "this is not a regular file", {}, 0};
        case native::OpenedFile::Problem::Failed:
            return {
                jpeg::Problem::Unreadable, "the file cannot be opened: " + opened.reason, {}, 0};
    }
    // Checked after the switch, so that a file that could not be opened is reported as such and
    // not as empty.
    if (opened.bytes == 0)
        return {jpeg::Problem::Empty, "the file is empty (0 bytes)", {}, 0};
    result.file = std::move(opened.file);
    result.bytes = opened.bytes;
    return result;
}

// Reads from the start wherever the file stood, and leaves it after the bytes read. A file shorter
// than `limit` is no failure: `into` shrinks to what was there.
bool ReadHead(std::FILE* file, std::int64_t limit, std::vector<std::uint8_t>& into) {
    into.resize(std::size_t(limit));
    std::rewind(file);
    const std::size_t got = std::fread(into.data(), 1, into.size(), file);
    into.resize(got);
    return !std::ferror(file);
}

bool TooLarge(std::int64_t width, std::int64_t height) {
    // The sides are tested first, so the product is formed only for sides within the limit and
    // cannot overflow 64 bits.
    return width > kMaxSide || height > kMaxSide || width * height > jpeg::kMaxPixels;
}

std::string TooLargeText(std::int64_t width, std::int64_t height) {
    const std::string size =
        "it has " + std::to_string(width) + " × " + std::to_string(height) + " pixels";
    // A picture that breaks both limits is reported for its sides.
    if (width > kMaxSide || height > kMaxSide)
        return "the picture is too large: " + size +
               ", and this program opens pictures at most 65,535 pixels wide and high";
    return "the picture is too large: " + size + ", more than the " +
           std::to_string(jpeg::kMaxPixels / 1'000'000) + " million this program can handle";
}

}  // namespace pixcinch::codec
