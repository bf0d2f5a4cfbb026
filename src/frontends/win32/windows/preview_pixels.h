#pragma once

// A preview's pixels as GDI paints them: the rows the editor decoded, copied
// once into a top-down 32-bit device-independent bitmap of our own, painted
// with SetDIBitsToDevice (StretchDIBits only when the box has shrunk since).
// Painting our own buffer is not decoding: no picture file reaches GDI.

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/picture_pixels.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

struct PreviewPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> bgrx;  // one word a pixel, top row first
    std::wstring text;                // shown in place of the pixels when there are none
};

// Nothing (no width) when the buffer does not hold exactly width × height × 3 bytes.
PreviewPixels PixelsOf(const RgbPicture& picture);

// Fills `area` with the pixels centred in a one-pixel frame, or the text.
void DrawPreview(HDC dc, const RECT& area, const PreviewPixels& pixels, HFONT font);

}  // namespace pixcinch::win32
