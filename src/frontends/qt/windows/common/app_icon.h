#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>

namespace pixcinch {

// The bullseye: a wide red outer ring, a green ring and a blue ring around a
// black centre, on white. Drawn here rather than shipped as binaries so that
// it is reviewable and exact; every size, and the scalable drawing that
// desktops install, come from the one ring table in app_icon.cpp.

// The design size: 32 by 32 in the 16 classic colours.
inline constexpr int kIconDesignSize = 32;

// The sizes drawn for the window and installed for the desktop.
QList<int> ApplicationIconSizes();

// The icon at `size` pixels square. The design size keeps its 16 colours;
// the others are drawn smooth at their own size, so they stay sharp on
// screens scaled 2x rather than being blown up from 32 pixels.
QImage ApplicationIconImage(int size = kIconDesignSize);

// Every size above, for windows.
QIcon ApplicationIcon();

// The same drawing as scalable vector graphics.
QByteArray ApplicationIconSvg();

}  // namespace pixcinch
