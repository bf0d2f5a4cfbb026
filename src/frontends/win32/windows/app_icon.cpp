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
    // An all-clear mask: every pixel of the square is the drawing's own.
    const HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    const HDC maskDc = CreateCompatibleDC(nullptr);
    const HGDIOBJ oldMask = SelectObject(maskDc, mask);
    PatBlt(maskDc, 0, 0, size, size, BLACKNESS);
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);

    const HGDIOBJ oldBitmap = SelectObject(dc, color);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const double scale = double(size) / kDesignSize;
    const double centre = size / 2.0;
    for (const Ring& ring : kRings) {
        const HBRUSH brush = CreateSolidBrush(ring.color);
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        const double r = ring.radius * scale;
        // Without a pen the ellipse leaves out its right and bottom edge.
        Ellipse(dc, int(centre - r + 0.5), int(centre - r + 0.5), int(centre + r + 1.5),
                int(centre + r + 1.5));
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
