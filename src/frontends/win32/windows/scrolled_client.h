#pragma once

// The scroll bars of a window whose controls need more room than the screen
// gives it: the window keeps its controls' layout and shows a part of it,
// scrolled by the bars, the mouse wheel or the keyboard's focus.

#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

class ScrolledClient {
public:
    // How far the layout is scrolled, in pixels; subtracted from each box.
    POINT offset() const { return m_offset; }

    // Sets the bars for a layout of `content` pixels in the window's client
    // area; true when the offset changed and the controls must move.
    bool Fit(HWND window, SIZE content);
    // A WM_VSCROLL (`bar` SB_VERT) or WM_HSCROLL (SB_HORZ) of the window's own
    // bar; true when the offset changed.
    bool Scrolled(HWND window, int bar, WPARAM request);
    // Turns by a mouse wheel's `delta`; true when the offset changed.
    bool Wheel(HWND window, int delta);
    // Scrolls just far enough that `box` (in layout pixels) shows within
    // `visible`, the part of the client area the layout may use.
    bool Reveal(HWND window, RECT box, RECT visible);

private:
    bool MoveTo(HWND window, int bar, int position);

    POINT m_offset{};
    bool m_fitting = false;
};

// The outer size a window of `width` × `height` pixels takes on a screen
// whose work area is `area`: no more than the area, and where only one side
// is cut, larger on the other by the scroll bar that then appears.
SIZE FitOuterSize(int width, int height, RECT area, unsigned dpi);

}  // namespace pixcinch::win32
