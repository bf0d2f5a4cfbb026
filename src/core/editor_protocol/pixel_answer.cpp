// The pixel answer's header, written by the editor and checked by the window.

#include "core/editor_protocol/pixel_answer.h"

#include <algorithm>
#include <cstring>

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/measure_reader.h"

namespace pixcinch::editor_protocol {
namespace {

// Four characters without a closing NUL, so each use passes sizeof kMagic as the length.
constexpr char kMagic[4] = {'P', 'X', 'R', 'G'};
constexpr std::string_view kErrorStart = "error: ";

// Lowest byte first by shifting, whatever the machine's own byte order: 640 (0x280) goes out as 80
// 02 00 00.
void PutWord(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

std::uint32_t WordAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // The cast to unsigned char matters: where char is signed, a byte from 0x80 up would otherwise
    // be sign-extended and overwrite the higher bits. The caller makes sure that four bytes exist
    // at the offset.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + std::size_t(i)]);
    return value;
}

}  // namespace

std::string PixelHeader(int width, int height) {
    std::string header(kMagic, sizeof kMagic);
    PutWord(header, kPixelVersion);
    PutWord(header, kPixelFormatRgb8);
    PutWord(header, std::uint32_t(width));
    PutWord(header, std::uint32_t(height));
    PutWord(header, std::uint32_t(width) * 3);
    return header;
}

PixelAnswerReader::PixelAnswerReader(int maxWidth, int maxHeight)
    : m_maxWidth(maxWidth), m_maxHeight(maxHeight) {}

// The answer is cut into stages: 7 bytes to tell an error from a header, 17 more for the rest of
// the header, then the rows. An error line goes on byte by byte instead.
std::size_t PixelAnswerReader::Wanted() const {
    if (m_state != State::More)
        return 0;
    if (m_errorLine)
        return 1;  // up to its line end, which may come at any byte
    if (m_head.size() < kErrorStart.size())
        return kErrorStart.size() - m_head.size();  // enough to tell a header from an error
    if (m_head.size() < kPixelHeaderBytes)
        return kPixelHeaderBytes - m_head.size();
    return m_picture.rgb.size() - m_filled;
}

// Also called after the editor's own error line when more bytes follow it, so the flag for that is
// cleared and the refusal becomes a protocol failure. Emptying the picture makes sure no partial
// rows remain.
PixelAnswerReader::State PixelAnswerReader::Refuse(EditorFailure failure) {
    m_refusal = Status::Failure(FailureText(failure));
    m_editorRefused = false;
    m_picture = {};
    return m_state = State::Refused;
}

PixelAnswerReader::State PixelAnswerReader::Add(std::string_view bytes) {
    while (!bytes.empty() && m_state == State::More) {
        // Taking no more than Wanted() makes each piece end at a stage's boundary, so one call can
        // carry header and rows together and neither runs into the other.
        const std::size_t take = std::min(bytes.size(), Wanted());
        if (m_head.size() < kPixelHeaderBytes || m_errorLine) {
            m_head.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            // The first stage stops at exactly 7 bytes, so comparing the whole of m_head is
            // enough. It can match only once, as later bytes make m_head longer.
            if (!m_errorLine && m_head == kErrorStart) {
                m_errorLine = true;
                continue;
            }
            // ReadHeader returns More for a good header too, since the rows are still to come;
            // only a refusal leaves the loop here.
            if ((m_errorLine ? ReadErrorLine() : ReadHeader()) != State::More)
                break;
            continue;
        }
        std::memcpy(m_picture.rgb.data() + m_filled, bytes.data(), take);
        m_filled += take;
        bytes.remove_prefix(take);
        // An accepted header has at least one pixel, so the buffer holds at least 3 bytes and Done
        // is reached only by copying rows.
        if (m_filled == m_picture.rgb.size())
            m_state = State::Done;
    }
    // A second answer nobody asked for, or rows beyond the header's.
    if (!bytes.empty() && (m_state == State::Done || m_editorRefused))
        return Refuse(EditorFailure::Malformed);
    return m_state;
}

PixelAnswerReader::State PixelAnswerReader::ReadErrorLine() {
    // Room for the start, the longest reason and the line feed. Checked on each byte, so a line
    // that never ends is refused as soon as it is one byte too long.
    if (m_head.size() > kErrorStart.size() + kMaxReasonBytes + 1)
        return Refuse(EditorFailure::Malformed);
    // Bytes arrive here singly, so a line feed can only be the last one.
    if (m_head.back() != '\n')
        return State::More;
    const std::string_view reason =
        std::string_view(m_head).substr(kErrorStart.size(), m_head.size() - kErrorStart.size() - 1);
    if (!IsValidUtf8(reason) || HasHiddenCharacter(reason))
        return Refuse(EditorFailure::Malformed);
    const std::string plain = PlainText(reason, kMaxShownDetail);
    std::string text = "The program that reads pictures could not show this picture.";
    if (!plain.empty())
        text += " Details: " + plain;
    m_refusal = Status::Failure(text);
    m_editorRefused = true;
    return m_state = State::Refused;
}

PixelAnswerReader::State PixelAnswerReader::ReadHeader() {
    if (m_head.size() < kPixelHeaderBytes)
        return State::More;
    if (std::memcmp(m_head.data(), kMagic, sizeof kMagic) != 0 ||
        WordAt(m_head, 4) != kPixelVersion || WordAt(m_head, 8) != kPixelFormatRgb8)
        return Refuse(EditorFailure::Malformed);
    // Widened to 64 bits before the arithmetic, so width * 3 cannot wrap round to match a small
    // stride.
    const std::uint64_t width = WordAt(m_head, 12);
    const std::uint64_t height = WordAt(m_head, 16);
    const std::uint64_t stride = WordAt(m_head, 20);
    // A negative limit counts as 0 and refuses every size; cast directly to unsigned it would
    // become a huge limit.
    if (width < 1 || height < 1 || width > std::uint64_t(std::max(m_maxWidth, 0)) ||
        height > std::uint64_t(std::max(m_maxHeight, 0)) || stride != width * 3)
        return Refuse(EditorFailure::Malformed);
    // Each factor is below 2^32, so the product cannot overflow 64 bits.
    const std::uint64_t bytes = stride * height;
    // Tested before the buffer is allocated, so a header alone cannot claim more memory than the
    // cap. 4096 × 4096 needs 50331648 bytes and passes; 5000 × 5000 needs 75000000 and is refused.
    if (bytes > kMaxPixelBytes)
        return Refuse(EditorFailure::TooMuchOutput);
    m_picture.width = int(width);
    m_picture.height = int(height);
    // The full size is set now because Wanted() and the test for Done both measure m_filled
    // against it.
    m_picture.rgb.assign(std::size_t(bytes), 0);
    return State::More;
}

// Moves the picture out, so it can be taken only once.
Result<RgbPicture> PixelAnswerReader::Take() {
    if (m_state == State::Done)
        return std::move(m_picture);
    if (m_state == State::Refused)
        return m_refusal;
    return Status::Failure(FailureText(EditorFailure::NoAnswer));
}

}  // namespace pixcinch::editor_protocol
