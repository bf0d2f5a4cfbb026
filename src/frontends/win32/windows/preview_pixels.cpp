/*
 * Turns a decoded RGB picture into 32-bit words that GDI can paint, and paints them, or a text,
 * into a preview box. PixelsOf converts; DrawPreview only reads the result, so a repaint needs no
 * second conversion. A width of 0 tells DrawPreview that there are no pixels, and it then falls
 * back to the text, or to the bare frame when that is empty too.
 */
#include "frontends/win32/windows/preview_pixels.h"

#include <algorithm>

namespace pixcinch::win32 {

PreviewPixels PixelsOf(const RgbPicture& picture) {
    PreviewPixels pixels;
    const std::size_t count = std::size_t(std::max(0, picture.width)) * std::max(0, picture.height);
    if (count == 0 || picture.rgb.size() != count * 3)
        return pixels;
    pixels.width = picture.width;
    pixels.height = picture.height;
    pixels.bgrx.resize(count);
    const std::uint8_t* rgb = picture.rgb.data();
    // Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as BI_RGB expects at 32
    // bits: 255, 128, 0 becomes 0x00FF8000.
    for (std::size_t i = 0; i < count; ++i, rgb += 3)
        pixels.bgrx[i] = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    return pixels;
}

void DrawPreview(HDC dc, const RECT& area, const PreviewPixels& pixels, HFONT font) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &area, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT inside = area;
    InflateRect(&inside, -1, -1);
    const int roomX = std::max<LONG>(1, inside.right - inside.left);
    const int roomY = std::max<LONG>(1, inside.bottom - inside.top);
    if (pixels.width > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = pixels.width;
        info.bmiHeader.biHeight = -pixels.height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        int width = pixels.width;
        int height = pixels.height;
        if (width > roomX || height > roomY) {
            // The editor scaled it to the box; only a box made smaller since
            // gets it drawn smaller, without smoothing.
            const double scale = std::min(double(roomX) / width, double(roomY) / height);
            // The smaller ratio keeps the proportions: 400 × 300 in a room of 200 × 200 takes 0.5,
            // is drawn 200 × 150 and starts 25 pixels down. A very flat picture still keeps one
            // pixel.
            width = std::max(1, int(width * scale));
            height = std::max(1, int(height * scale));
        }
        const int left = inside.left + (roomX - width) / 2;
        const int top = inside.top + (roomY - height) / 2;
        if (width == pixels.width && height == pixels.height) {
            SetDIBitsToDevice(dc, left, top, DWORD(width), DWORD(height), 0, 0, 0,
                              UINT(pixels.height), pixels.bgrx.data(), &info, DIB_RGB_COLORS);
        } else {
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, left, top, width, height, 0, 0, pixels.width, pixels.height,
                          pixels.bgrx.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        }
        return;
    }
    if (pixels.text.empty())
        return;
    const HGDIOBJ before = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT text = inside;
    InflateRect(&text, -4, -4);
    // Centred as a block: measured first, then placed in the middle.
    RECT measured = text;
    // DT_CALCRECT draws nothing but rewrites the rectangle it is given, hence the copy.
    DrawTextW(dc, pixels.text.c_str(), -1, &measured,
              DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    const int tall = measured.bottom - measured.top;
    // Text taller than the box starts at its top instead of above it.
    text.top += std::max<LONG>(0, (text.bottom - text.top - tall) / 2);
    DrawTextW(dc, pixels.text.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, before);
}

}  // namespace pixcinch::win32
