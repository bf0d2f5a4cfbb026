// The --png answer, and the bounds of a device-independent bitmap.

#include "core/editor_protocol/clipboard_reader.h"

#include <cstdlib>
#include <optional>

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/measure_reader.h"
#include "core/editor_protocol/one_answer.h"

namespace pixcinch::editor_protocol {
namespace {

// Reads the editor's one-line answer about a copied picture, and checks that a DIB is long enough
// for the palette and pixels its header declares. PixelOffset does the measuring for both CheckDib
// and BmpFromDib: the first drops the offset, the second writes it into a file header. The number
// helpers work byte by byte, lowest first, whatever the machine's byte order, and check no bounds,
// so a caller must know the length beforehand.
std::uint32_t U32(std::string_view bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) |
           std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

std::uint16_t U16(std::string_view bytes, std::size_t at) {
    // Without the casts to unsigned, a byte of 0x80 or more could be sign-extended and spoil the
    // upper bits.
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

void Put32(std::string& into, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        into += char((value >> shift) & 0xff);
}

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// The header sizes Windows writes: BITMAPINFOHEADER, V4 and V5.
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kV4Header = 108;
constexpr std::uint32_t kV5Header = 124;

// Where the pixels start in the DIB, or nothing when the header is not one
// this program takes or its sizes do not fit the data.
std::optional<std::uint64_t> PixelOffset(std::string_view dib, std::string& why) {
    // This comes first because the reads below reach byte 35 unchecked.
    if (dib.size() < kInfoHeader) {
        why = "the bitmap is shorter than its header";
        return std::nullopt;
    }
    const std::uint32_t headerSize = U32(dib, 0);
    if (headerSize != kInfoHeader && headerSize != kV4Header && headerSize != kV5Header) {
        why = "the bitmap's header is of an unknown kind";
        return std::nullopt;
    }
    const std::int64_t width = std::int32_t(U32(dib, 4));
    // A negative height marks rows stored from the top down, so only its absolute value counts.
    // Widening to 64 bits first lets even the lowest 32-bit value be negated.
    const std::int64_t height = std::int32_t(U32(dib, 8));
    const std::uint16_t planes = U16(dib, 12);
    const std::uint16_t bits = U16(dib, 14);
    const std::uint32_t compression = U32(dib, 16);
    const std::uint32_t colours = U32(dib, 32);
    const std::int64_t rows = std::llabs(height);
    if (width < 1 || rows < 1 || planes != 1 || width * rows > kMaxDibPixels) {
        why = "the bitmap's size is not a picture's";
        return std::nullopt;
    }
    const bool masks = compression == kBiBitfields && (bits == 16 || bits == 32);
    if (!(compression == kBiRgb || masks) ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        why = "the bitmap is stored in a way this program does not read";
        return std::nullopt;
    }
    const std::uint64_t paletteMax = bits <= 8 ? (std::uint64_t(1) << bits) : 0;
    // Up to 8 bits, a count of zero means the full table, 256 entries at 8 bits; at greater depths
    // it means no table.
    const std::uint64_t palette = bits <= 8 ? (colours == 0 ? paletteMax : colours) : colours;
    if (bits <= 8 && palette > paletteMax) {
        why = "the bitmap declares more colours than it can hold";
        return std::nullopt;
    }
    // The three masks follow only the shortest header; the longer ones hold them.
    const std::uint64_t offset =
        headerSize + (masks && headerSize == kInfoHeader ? 12 : 0) + palette * 4;
    // Rows are padded to whole groups of 4 bytes: 5 pixels at 24 bits take 15 bytes and are stored
    // in 16.
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    const std::uint64_t pixels = stride * std::uint64_t(rows);
    // Bytes after the pixels are allowed. This also catches data too short for a longer header,
    // since the offset includes the header's size.
    if (palette > 65536 || offset + pixels > dib.size()) {
        why = "the bitmap is shorter than its header says";
        return std::nullopt;
    }
    return offset;
}

}  // namespace

Status ReadClipboardAnswer(const std::string& answer) {
    const std::optional<std::string_view> line = OneLine(answer);
    if (!line || answer.size() > kClipboardLimits.maxBytes)
        return Status::Failure(FailureText(EditorFailure::Malformed));
    if (*line == "ok")
        return Status::Ok();
    if (!line->starts_with("error: "))
        return Status::Failure(FailureText(EditorFailure::Malformed));
    std::string reason = "The program that reads pictures could not copy this picture.";
    // The 7 skips "error: ". When cleaning leaves nothing of the reason, the general sentence
    // stands alone.
    if (const std::string plain = PlainText(line->substr(7), kMaxShownDetail); !plain.empty())
        reason += " Details: " + plain;
    return Status::Failure(reason);
}

Status CheckDib(std::string_view dib) {
    std::string why;
    if (!PixelOffset(dib, why))
        return Status::Failure(why);
    return Status::Ok();
}

Result<std::string> BmpFromDib(std::string_view dib) {
    std::string why;
    const std::optional<std::uint64_t> offset = PixelOffset(dib, why);
    if (!offset)
        return Status::Failure(why);
    constexpr std::uint64_t kFileHeader = 14;
    // The file's length goes into a 32-bit field, so a larger sum would be cut short there.
    if (kFileHeader + dib.size() > 0xffffffffu)
        return Status::Failure("the bitmap is too large for a file");
    std::string bmp = "BM";
    Put32(bmp, std::uint32_t(kFileHeader + dib.size()));
    Put32(bmp, 0);  // reserved
    // PixelOffset counts from the start of the DIB, the file from its own start: a 40-byte header
    // with no masks or palette gives 14 + 40 = 54.
    Put32(bmp, std::uint32_t(kFileHeader + *offset));
    bmp.append(dib);
    return bmp;
}

}  // namespace pixcinch::editor_protocol
