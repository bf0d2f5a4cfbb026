#pragma once

// Reading the editor's answer to --png, "ok" or "error: REASON", and
// checking the bitmap it wrote before the window hands it to the system:
// its header's declared sizes must agree with each other and with the
// file's length, and stay within what a picture of at most the pixel cap
// needs. The pixels themselves are never looked at.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/status.h"

namespace pixcinch::editor_protocol {

Status ReadClipboardAnswer(const std::string& answer);

// The most pixels a bitmap may have: the codec's pixel cap.
inline constexpr std::int64_t kMaxDibPixels = 300'000'000;

// The bytes of a file holding a BITMAPINFOHEADER and its pixels, as a DIB
// on the clipboard holds them: ok when every declared size fits the data.
Status CheckDib(std::string_view dib);

// The same DIB as a .bmp file: a BITMAPFILEHEADER computed from the
// header's declared sizes, then the DIB; refused when CheckDib refuses it.
Result<std::string> BmpFromDib(std::string_view dib);

}  // namespace pixcinch::editor_protocol
