/*
 * Keeps a window's scroll bars and the layout offset in step. Fit decides which bars are needed
 * and sets their ranges, while bar messages, the wheel and Reveal work out a wanted position and
 * pass it to MoveTo. The system limits that position to the range, and the value read back becomes
 * the offset. A true result tells the caller that the offset changed, so the controls have to be
 * placed again.
 */
#include "frontends/win32/windows/scrolled_client.h"

#include <algorithm>

#include "frontends/win32/windows/dpi.h"

namespace pixcinch::win32 {

namespace {

// The pixels one arrow click or wheel notch scrolls.
constexpr int kLineStep = 24;

int Position(HWND window, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    GetScrollInfo(window, bar, &info);
    return info.nPos;
}

// The range includes both ends, hence length - 1. The system then allows positions up to length -
// page: 500 pixels with a page of 200 give a maximum of 499 and a last position of 300.
void SetRange(HWND window, int bar, int length, int page) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = std::max(length - 1, 0);
    info.nPage = UINT(std::max(page, 0));
    SetScrollInfo(window, bar, &info, TRUE);
}

}  // namespace

bool ScrolledClient::Fit(HWND window, SIZE content) {
    // Showing or hiding a bar resizes the client area, which fits again from
    // within; the outer call settles what it found.
    if (m_fitting)
        return false;
    m_fitting = true;
    // From no bars, each is shown only when needed: started from the bars of
    // before, two would keep each other.
    if (GetWindowLongPtrW(window, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL))
        ShowScrollBar(window, SB_BOTH, FALSE);
    RECT client{};
    GetClientRect(window, &client);
    bool high = content.cy > client.bottom;
    ShowScrollBar(window, SB_VERT, high);
    // Measured again because a vertical bar narrows the client area, which can make a horizontal
    // bar necessary.
    GetClientRect(window, &client);
    const bool wide = content.cx > client.right;
    ShowScrollBar(window, SB_HORZ, wide);
    GetClientRect(window, &client);
    // With 200 pixels of height, content 195 high fits at first; a horizontal bar of 17 leaves
    // 183, so the vertical bar is needed after all.
    if (!high && content.cy > client.bottom) {
        high = true;  // the horizontal bar took the room that was left
        ShowScrollBar(window, SB_VERT, TRUE);
        GetClientRect(window, &client);
    }
    SetRange(window, SB_VERT, high ? content.cy : 0, client.bottom);
    SetRange(window, SB_HORZ, wide ? content.cx : 0, client.right);
    m_fitting = false;
    // The system keeps each position within its new range.
    const POINT now{wide ? Position(window, SB_HORZ) : 0, high ? Position(window, SB_VERT) : 0};
    // A hidden bar counts as position 0, so an offset left from a smaller window is cleared here.
    const bool moved = now.x != m_offset.x || now.y != m_offset.y;
    m_offset = now;
    return moved;
}

bool ScrolledClient::Scrolled(HWND window, int bar, WPARAM request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    int position = info.nPos;
    switch (LOWORD(request)) {
        case SB_LINEUP:
            position -= kLineStep;
            break;
        case SB_LINEDOWN:
            position += kLineStep;
            break;
        case SB_PAGEUP:
            position -= int(info.nPage);
            break;
        case SB_PAGEDOWN:
            position += int(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The position packed into the message has only 16 bits; nTrackPos carries the full
            // value.
            position = info.nTrackPos;
            break;
        case SB_TOP:
            position = info.nMin;
            break;
        case SB_BOTTOM:
            // Lies past the last reachable position when a page is set; the system pulls it back
            // in MoveTo.
            position = info.nMax;
            break;
        default:
            return false;
    }
    return MoveTo(window, bar, position);
}

bool ScrolledClient::Wheel(HWND window, int delta) {
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_VSCROLL))
        return false;
    // A positive delta, the wheel turned away from the user, scrolls up. One notch of 120 moves
    // three line steps, 72 pixels, and a delta of 60 moves 36.
    return MoveTo(window, SB_VERT, m_offset.y - MulDiv(delta, 3 * kLineStep, WHEEL_DELTA));
}

bool ScrolledClient::Reveal(HWND window, RECT box, RECT visible) {
    bool moved = false;
    const auto axis = [&](int bar, LONG start, LONG end, LONG low, LONG high, LONG offset) {
        int position = offset;
        // The far edge is handled first and the near edge second, so a box larger than the view
        // ends up showing its start. With 0 to 200 visible, a box from 250 to 280 scrolls to 80,
        // and one from 250 to 500 goes to 300 and then back to 250.
        if (end - position > high)
            position = end - high;
        if (start - position < low)
            position = start - low;
        // MoveTo stands before the || so that it runs even when the other axis has already moved.
        if (position != offset)
            moved = MoveTo(window, bar, position) || moved;
    };
    axis(SB_HORZ, box.left, box.right, visible.left, visible.right, m_offset.x);
    axis(SB_VERT, box.top, box.bottom, visible.top, visible.bottom, m_offset.y);
    return moved;
}

bool ScrolledClient::MoveTo(HWND window, int bar, int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window, bar, &info, TRUE);
    const int now = Position(window, bar);  // within the range
    LONG& offset = bar == SB_VERT ? m_offset.y : m_offset.x;
    if (now == offset)
        return false;
    offset = now;
    return true;
}

// A window of 400 by 900 in an area of 800 by 600 becomes 417 by 600 with a bar 17 wide. When both
// sides are cut, both simply take the area's size.
SIZE FitOuterSize(int width, int height, RECT area, unsigned dpi) {
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    const bool tooHigh = height > areaHeight;
    const bool tooWide = width > areaWidth;
    if (tooHigh && !tooWide)
        width += SystemMetric(SM_CXVSCROLL, dpi);
    if (tooWide && !tooHigh)
        height += SystemMetric(SM_CYHSCROLL, dpi);
    return SIZE{std::min(width, areaWidth), std::min(height, areaHeight)};
}

}  // namespace pixcinch::win32
