#pragma once

// Pixels as the editor sends them to the window: a fixed header, then the
// rows. The editor writes it (--pixels, and each view of --view-session);
// the window reads it with a PixelAnswerReader, which believes nothing: the
// editor has parsed a picture from anywhere, so its header may have been
// written by an attacker.
//
//   offset  size  field (little-endian 32-bit unsigned integers)
//        0     4  magic "PXRG"
//        4     4  version, 1
//        8     4  format, 1: packed 8-bit RGB
//       12     4  width
//       16     4  height
//       20     4  stride, exactly width * 3
//       24        height rows of stride bytes, top row first
//
// In place of the header the editor may write one line, "error: REASON".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/editor_protocol/editor_failure.h"
#include "core/platform/picture_pixels.h"
#include "core/platform/status.h"

namespace pixcinch::editor_protocol {

inline constexpr std::size_t kPixelHeaderBytes = 24;
inline constexpr std::uint32_t kPixelVersion = 1;
inline constexpr std::uint32_t kPixelFormatRgb8 = 1;
// The most pixel bytes the window takes in one answer: a 4K screen's worth
// of view with room to spare. An answer larger than this is refused from
// its header, before a row of it is read.
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(64) << 20;

// The header for rows of `width` × `height` RGB pixels.
std::string PixelHeader(int width, int height);

// Reads one answer as it arrives, for a window that asked for a picture of
// at most maxWidth × maxHeight. Take no more than Wanted() bytes at a time
// when the editor goes on after the answer (a session); a one-shot editor's
// bytes may be given as they come.
class PixelAnswerReader {
public:
    PixelAnswerReader(int maxWidth, int maxHeight);

    enum class State { More, Done, Refused };
    // Takes the bytes; any byte past a whole answer refuses it.
    State Add(std::string_view bytes);
    State state() const { return m_state; }
    // Refused by the editor's own "error:" line, which breaks no protocol.
    bool EditorRefused() const { return m_state == State::Refused && m_editorRefused; }
    // How many bytes the answer still needs (at least 1 while More).
    std::size_t Wanted() const;

    // The picture once Done; the refusal once Refused; while More, why the
    // editor's end left the answer short.
    Result<RgbPicture> Take();

private:
    State Refuse(EditorFailure failure);
    State ReadHeader();
    State ReadErrorLine();

    int m_maxWidth, m_maxHeight;
    State m_state = State::More;
    std::string m_head;  // the header, or an error line, as it arrives
    bool m_errorLine = false;
    bool m_editorRefused = false;  // a whole "error:" line came
    RgbPicture m_picture;
    std::size_t m_filled = 0;
    Status m_refusal = Status::Ok();
};

}  // namespace pixcinch::editor_protocol
