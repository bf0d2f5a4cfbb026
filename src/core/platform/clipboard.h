#pragma once

// The system's clipboard, both ways. What is put on it and what is taken
// from it are bytes and paths only: the window hands picture data over as
// it was made or found, and never decodes it (the editor does that, locked
// down, once the data is a file in the private work folder).

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/status.h"

namespace pixcinch {

// The picture data types the clipboard is read for. Bmp is a bitmap file;
// Dib one without its file header, as Windows holds it, saved as a .bmp file.
enum class PastedType { None, Png, Jpeg, Webp, Heic, Avif, Bmp, Dib };

// A result, as it goes onto the clipboard: as copied files (a file manager
// pastes them, a mail program attaches them) and as picture data (a
// browser's editor pastes it). Empty data is left out.
struct CopiedPictures {
    std::vector<std::string> files;  // full paths
    std::string jpeg;                // the result file's bytes, unread
    std::string png;                 // the same picture as PNG, made by the editor
    std::string dib;                 // as a device-independent bitmap, made by the editor
};

// What the clipboard held when it was read: copied files, else the most
// useful picture data it offered, else nothing.
struct ClipboardHolding {
    std::vector<std::string> files;  // full paths of the copied files, in their order
    PastedType type = PastedType::None;
    std::string bytes;      // the picture data of `type`, unread
    bool tooLarge = false;  // picture data was offered but is over kMaxPastedBytes
};

// Picture data larger than this is not taken: no photo a camera makes comes
// near it, and the window would hold all of it in memory.
inline constexpr std::int64_t kMaxPastedBytes = std::int64_t(512) << 20;

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void ClipboardClear() = 0;
    virtual void ClipboardSetText(const std::string& text) = 0;

    // Replaces what the clipboard holds with these pictures.
    virtual Status ClipboardSetPictures(const CopiedPictures& pictures) {
        (void)pictures;
        return Status::Failure("pictures cannot be put on the clipboard here");
    }
    // Reads what the clipboard holds now; text is never taken for a path.
    virtual ClipboardHolding ClipboardRead() { return {}; }
};

}  // namespace pixcinch
