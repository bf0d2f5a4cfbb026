#pragma once

// Arbitrary bytes as an editor's answer, read by the window. The editor has
// parsed a picture from anywhere, so what it writes may be an attacker's:
// the pixel answer's reader (fed whole, and a byte at a time) and the
// clipboard's bitmap checks must refuse it or hand back exactly the rows
// its header promised, never more than was asked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/editor_protocol/clipboard_reader.h"
#include "core/editor_protocol/pixel_answer.h"
#include "fuzz_picture_file.h"

namespace pixcinch::fuzz {

using Reader = editor_protocol::PixelAnswerReader;

constexpr int kAnswerAsked = 64;

inline void CheckTaken(Reader& reader) {
    if (reader.state() != Reader::State::Done)
        return;
    const Result<RgbPicture> picture = reader.Take();
    Check(bool(picture), "a finished answer gives its picture");
    if (!picture)
        return;
    Check(picture->width >= 1 && picture->width <= kAnswerAsked && picture->height >= 1 &&
              picture->height <= kAnswerAsked,
          "a picture is never larger than asked");
    Check(picture->rgb.size() == std::size_t(picture->width) * picture->height * 3,
          "a picture holds exactly its rows");
}

inline void TakeAnswer(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    Reader whole(kAnswerAsked, kAnswerAsked);
    const Reader::State all = whole.Add(bytes);
    CheckTaken(whole);

    Reader trickle(kAnswerAsked, kAnswerAsked);
    Reader::State state = Reader::State::More;
    for (std::size_t i = 0; i < size && state == Reader::State::More; ++i)
        state = trickle.Add(bytes.substr(i, 1));
    Check(state == all || all == Reader::State::Refused,
          "bytes given one at a time are read as bytes given at once");
    CheckTaken(trickle);

    if (editor_protocol::CheckDib(bytes).ok()) {
        const Result<std::string> bmp = editor_protocol::BmpFromDib(bytes);
        Check(bool(bmp) && bmp->size() == size + 14, "a sound bitmap gets its file header");
    }
    (void)editor_protocol::ReadClipboardAnswer(std::string(bytes));
}

}  // namespace pixcinch::fuzz
