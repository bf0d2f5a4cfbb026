#pragma once

#include <QRect>

namespace pixcinch {

// Window layouts are designed in twips (1/1440 inch); at the classic 96 dpi
// that is 15 twips to a device-independent pixel.
constexpr int Px(int twips) {
    return (twips + 7) / 15;
}

constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

}  // namespace pixcinch
