#pragma once

// An indicator circle drawn round at any size: GDI's Ellipse has no
// smoothing, and a circle of a dozen pixels comes out as an octagon.

#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

// Fills `area` of `dc` with a disc of `fill` inside a one-pixel ring of
// `outline`, on `background`, each edge pixel mixed by how much of it each
// colour covers.
void DrawRoundCircle(HDC dc, const RECT& area, COLORREF fill, COLORREF outline,
                     COLORREF background);

}  // namespace pixcinch::win32
