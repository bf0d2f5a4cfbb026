#pragma once

// Dots per inch, per monitor, with the functions of newer systems looked up
// at run time so the program still starts where they are missing.

#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

// Asks for per-monitor awareness (version 2 where the system has it, then
// version 1, then system-wide); the manifest asks the same before any window.
void BecomeDpiAware();

// The window's dots per inch: its monitor's where the system tells, else the screen's.
unsigned DpiOf(HWND window);

// The outer rectangle of a window whose client area is `client`, at `dpi`.
RECT OuterRect(RECT client, DWORD style, bool menu, DWORD exStyle, unsigned dpi);

int SystemMetric(int index, unsigned dpi);

// Layouts are designed in twips (1/1440 inch).
inline int Pixels(int twips, unsigned dpi) {
    return MulDiv(twips, int(dpi), 1440);
}

}  // namespace pixcinch::win32
