/*
 * Computes a smoothed circle in memory and copies it to the device context in one call. Each pixel
 * is sampled on a small grid, every sample takes the fill, outline or background colour by its
 * distance from the centre, and Mix averages them into one value.
 */
#include "frontends/win32/windows/round_circle.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pixcinch::win32 {
namespace {

// Samples per pixel along each axis: 16 per pixel are enough that no step
// shows at the sizes of a window's circles.
constexpr int kSamples = 4;

// A weighted sum of colours. The weights added must total 1 for the result to stay in the 0 to 255
// range of a channel.
struct Mix {
    double red = 0, green = 0, blue = 0;
    void Add(COLORREF color, double weight) {
        red += GetRValue(color) * weight;
        green += GetGValue(color) * weight;
        blue += GetBValue(color) * weight;
    }
    // In a top-down 32-bit DIB, bytes run blue, green, red.
    DWORD Pixel() const {
        // Rounds to the nearest whole number and clamps, so that floating-point error cannot spill
        // into the neighbouring channel. Twelve white and four black samples of sixteen give
        // 191.25, stored as 191.
        auto byte = [](double v) { return DWORD(std::clamp(std::lround(v), 0L, 255L)); };
        return byte(blue) | (byte(green) << 8) | (byte(red) << 16);
    }
};

}  // namespace

void DrawRoundCircle(HDC dc, const RECT& area, COLORREF fill, COLORREF outline,
                     COLORREF background) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    // The shorter side sets the radius: an area of 20 by 10 gets radius 5 centred at (10, 5), and
    // the rest is painted as background.
    const double radius = std::min(width, height) / 2.0;
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    const double inner = std::max(0.0, radius - 1.0);  // where the ring starts

    std::vector<DWORD> pixels(std::size_t(width) * std::size_t(height));
    const double weight = 1.0 / (kSamples * kSamples);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Mix mix;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The added half places samples in the middle of their cells, at 0.125, 0.375,
                    // 0.625 and 0.875 of a pixel, so the pattern is symmetric about the centre.
                    const double dx = x + (sx + 0.5) / kSamples - centreX;
                    const double dy = y + (sy + 0.5) / kSamples - centreY;
                    const double distance = std::sqrt(dx * dx + dy * dy);
                    mix.Add(distance <= inner    ? fill
                            : distance <= radius ? outline
                                                 : background,
                            weight);
                }
            }
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = mix.Pixel();
        }
    }

    // Rows of 32-bit pixels need no padding, so the vector can be handed over as it is.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, area.left, area.top, DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                      pixels.data(), &info, DIB_RGB_COLORS);
}

}  // namespace pixcinch::win32
