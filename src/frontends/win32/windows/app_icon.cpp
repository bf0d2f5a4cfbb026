#include "frontends/win32/windows/app_icon.h"

namespace pixcinch::win32 {

namespace {

// Ring radii in pixels of the 32-pixel design, outermost first.
struct Ring {
    double radius;
    COLORREF color;
};
constexpr Ring kRings[] = {
    {15.5, RGB(255, 0, 0)}, {9.5, RGB(0, 255, 0)}, {6.5, RGB(0, 0, 255)}, {3.5, RGB(0, 0, 0)}};
constexpr int kDesignSize = 32;

}  // namespace

HICON DrawApplicationIcon(int size) {
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP color = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    const double scale = double(size) / kDesignSize;
    const double centre = size / 2.0;
    // Without a pen the ellipse leaves out its right and bottom edge.
    auto disc = [&](HDC target, double radius) {
        const double r = radius * scale;
        Ellipse(target, int(centre - r + 0.5), int(centre - r + 0.5), int(centre + r + 1.5),
                int(centre + r + 1.5));
    };
    // The mask keeps what lies outside the rings clear: set bits let the
    // background through, where the colour bitmap is black.
    const HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    const HDC maskDc = CreateCompatibleDC(nullptr);
    const HGDIOBJ oldMask = SelectObject(maskDc, mask);
    PatBlt(maskDc, 0, 0, size, size, WHITENESS);
    const HGDIOBJ oldMaskPen = SelectObject(maskDc, GetStockObject(NULL_PEN));
    const HGDIOBJ oldMaskBrush = SelectObject(maskDc, GetStockObject(BLACK_BRUSH));
    disc(maskDc, kRings[0].radius);
    SelectObject(maskDc, oldMaskBrush);
    SelectObject(maskDc, oldMaskPen);
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);

    const HGDIOBJ oldBitmap = SelectObject(dc, color);
    PatBlt(dc, 0, 0, size, size, BLACKNESS);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (const Ring& ring : kRings) {
        const HBRUSH brush = CreateSolidBrush(ring.color);
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        disc(dc, ring.radius);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    const HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

}  // namespace pixcinch::win32
