#pragma once

// Where the Compare window's two pictures lie on screen: the zoom (fit,
// 100 % of the result, steps), the part of the picture in view, kept within
// the picture, and the divider between the original and the result. Both
// pictures are laid out in the result's pixels, so at any zoom they show the
// same part of the scene at the same on-screen size. Pure arithmetic; the
// presenter turns it into requests and frames.

#include "core/platform/picture_pixels.h"

namespace pixcinch {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// A rectangle in device pixels of the view, from its top left corner.
struct DeviceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A rectangle in the laid-out picture's pixels (the result's, or the
// original's while there is no result).
struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The zooms + and − step through, in device pixels to a result pixel.
inline constexpr double kZoomSteps[] = {0.125, 0.25, 0.5, 1, 2, 4, 8};

class CompareGeometry {
public:
    // The upright sizes; a result of 0 × 0 lays out by the original.
    void SetPictures(PixelSize original, PixelSize result);
    // The view's size in the toolkit's units and the display's scale (device
    // pixels to a unit), e.g. 1.5 at 144 dpi.
    void SetView(double width, double height, double scale);

    // The whole picture in view, never enlarged past 100 %.
    void Fit();
    // One result pixel to one device pixel.
    void ActualSize();
    void ZoomIn();
    void ZoomOut();
    // Moves the picture under the view by device pixels (a drag), or by an
    // eighth of the view (-1, 0 or 1 each way, an arrow key).
    void Pan(double dx, double dy);
    void PanStep(int stepsX, int stepsY);
    // The divider, a fraction of the view's width from its left edge.
    void SetDivider(double fraction);
    void MoveDividerStep(int steps);  // a twentieth of the view each
    void SetDividerAt(int deviceX);

    bool fitted() const { return m_fitted; }
    double zoom() const { return m_zoom; }
    // The zoom as a percentage of the result's pixels, rounded.
    int zoomPercent() const;
    double divider() const { return m_divider; }
    int dividerX() const;
    PixelSize device() const { return m_device; }
    // Whether there is more of the picture than the view shows, either way.
    bool pannable() const;

    // What is in view, and where in the view it is drawn.
    LayoutRect visible() const;
    DeviceRect screen() const;
    // The region of `picture` that covers what is in view, in its own
    // pixels, at the device size it is drawn at; nothing asked (0 × 0) while
    // the view or the picture has no size.
    ViewRegion RegionFor(ComparedPicture picture) const;
    // What a region of `picture` covers, laid out.
    LayoutRect Covered(const ViewRegion& region) const;
    // Where what covers `covered` is drawn now: an answer to an older request
    // is drawn, scaled, where its part of the picture has moved.
    DeviceRect Place(const LayoutRect& covered) const;

private:
    PixelSize Layout() const;
    PixelSize SizeOf(ComparedPicture picture) const;
    double FitZoom() const;
    void SetZoom(double zoom);
    void ClampCentre();

    PixelSize m_original;
    PixelSize m_result;
    PixelSize m_device;
    bool m_fitted = true;
    double m_zoom = 1;
    double m_centreX = 0;  // laid out
    double m_centreY = 0;
    double m_divider = 0.5;
};

}  // namespace pixcinch
