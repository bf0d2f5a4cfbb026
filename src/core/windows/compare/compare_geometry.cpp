/*
 * Keeps a zoom, a centre point and a view size, and works out from them which part of the pictures
 * is in view and where it is drawn. The centre is held in laid-out pixels and the zoom in device
 * pixels to one of those. Whatever changes sizes, zoom or centre ends in ClampCentre, so the
 * queries can rely on a centre that is in range. RegionFor turns the visible part into a picture's
 * own pixels, Covered turns such a region back, and Place puts it on the screen.
 */
#include "core/windows/compare/compare_geometry.h"

#include <algorithm>
#include <cmath>

namespace pixcinch {
namespace {

// Zooms this close are the same step, so rounding never skips one.
constexpr double kSameZoom = 1e-6;

bool Empty(PixelSize size) {
    return size.width <= 0 || size.height <= 0;
}

}  // namespace

// The centre is scaled along with the layout: going from 4000 to 2000 pixels wide moves a centre
// at 1000 to 500. When either layout is empty there is nothing to scale from, and the view starts
// in the middle.
void CompareGeometry::SetPictures(PixelSize original, PixelSize result) {
    const PixelSize before = Layout();
    m_original = original;
    m_result = result;
    const PixelSize after = Layout();
    // The same part of the scene stays in the middle of the view.
    if (!Empty(before) && !Empty(after)) {
        m_centreX *= double(after.width) / before.width;
        m_centreY *= double(after.height) / before.height;
    } else {
        m_centreX = after.width / 2.0;
        m_centreY = after.height / 2.0;
    }
    // The zoom must be settled before ClampCentre, which divides by it.
    if (m_fitted)
        m_zoom = FitZoom();
    ClampCentre();
}

void CompareGeometry::SetView(double width, double height, double scale) {
    // A view 800 units wide at scale 1.5 is 1200 device pixels; negative sizes become 0.
    m_device = {std::max(0, int(std::lround(width * scale))),
                std::max(0, int(std::lround(height * scale)))};
    if (m_fitted)
        m_zoom = FitZoom();
    ClampCentre();
}

PixelSize CompareGeometry::Layout() const {
    return Empty(m_result) ? m_original : m_result;
}

PixelSize CompareGeometry::SizeOf(ComparedPicture picture) const {
    return picture == ComparedPicture::Original ? m_original : m_result;
}

// The tighter side decides: a 4000 × 2000 picture in a 1200 × 800 view gives min(0.3, 0.4, 1) =
// 0.3. Empty sizes give 1, so the zoom is never 0 as a divisor.
double CompareGeometry::FitZoom() const {
    const PixelSize layout = Layout();
    if (Empty(layout) || Empty(m_device))
        return 1;
    return std::min(
        {double(m_device.width) / layout.width, double(m_device.height) / layout.height, 1.0});
}

void CompareGeometry::Fit() {
    m_fitted = true;
    m_zoom = FitZoom();
    ClampCentre();
}

void CompareGeometry::ActualSize() {
    SetZoom(1);
}

// From a fitted 0.3 the next step is 0.5. At the largest step nothing changes.
void CompareGeometry::ZoomIn() {
    for (double step : kZoomSteps)
        if (step > m_zoom * (1 + kSameZoom)) {
            SetZoom(step);
            return;
        }
}

void CompareGeometry::ZoomOut() {
    // Smaller than the whole picture in view shows nothing more.
    const double fit = FitZoom();
    // Ends as the largest step below the zoom, or 0 when there is none, which leads to Fit. With a
    // fit of 0.3, zoom 1 goes to 0.5, and 0.5 goes to Fit because 0.25 is below the fit.
    double below = 0;
    for (double step : kZoomSteps)
        if (step < m_zoom * (1 - kSameZoom))
            below = step;
    if (below <= fit * (1 + kSameZoom))
        Fit();
    else
        SetZoom(below);
}

// Leaves fit mode, so a later change of the view's size keeps this zoom.
void CompareGeometry::SetZoom(double zoom) {
    m_fitted = false;
    m_zoom = zoom;
    ClampCentre();
}

int CompareGeometry::zoomPercent() const {
    return int(std::lround(m_zoom * 100));
}

// A drag 30 device pixels to the right at zoom 2 moves the centre 15 laid-out pixels to the left.
void CompareGeometry::Pan(double dx, double dy) {
    m_centreX -= dx / m_zoom;
    m_centreY -= dy / m_zoom;
    ClampCentre();
}

void CompareGeometry::PanStep(int stepsX, int stepsY) {
    // Moving a step left shows what is left of the view: the picture moves right.
    Pan(-stepsX * m_device.width / 8.0, -stepsY * m_device.height / 8.0);
}

void CompareGeometry::SetDivider(double fraction) {
    m_divider = std::clamp(fraction, 0.0, 1.0);
}

// A divider dragged to 0.52 and moved one step lands on round(11.4) / 20 = 0.55.
void CompareGeometry::MoveDividerStep(int steps) {
    // Whole twentieths, so that steps there and back end where they began.
    SetDivider(std::round(m_divider * 20 + steps) / 20);
}

void CompareGeometry::SetDividerAt(int deviceX) {
    if (m_device.width > 0)
        SetDivider(double(deviceX) / m_device.width);
}

int CompareGeometry::dividerX() const {
    return int(std::lround(m_divider * m_device.width));
}

// The small allowance keeps rounding in a fitted zoom from counting as more picture to see.
bool CompareGeometry::pannable() const {
    const PixelSize layout = Layout();
    return layout.width * m_zoom > m_device.width + kSameZoom ||
           layout.height * m_zoom > m_device.height + kSameZoom;
}

void CompareGeometry::ClampCentre() {
    const PixelSize layout = Layout();
    const auto clamp = [](double centre, double picture, double view) {
        // A picture narrower than the view sits in its middle.
        if (view >= picture)
            return picture / 2;
        // For a picture of 2000 and a view of 800 the centre stays within 400 to 1600. The test
        // above also guarantees the ordered bounds std::clamp requires.
        return std::clamp(centre, view / 2, picture - view / 2);
    };
    m_centreX = clamp(m_centreX, layout.width, m_device.width / m_zoom);
    m_centreY = clamp(m_centreY, layout.height, m_device.height / m_zoom);
}

LayoutRect CompareGeometry::visible() const {
    const PixelSize layout = Layout();
    const double width = std::min<double>(layout.width, m_device.width / m_zoom);
    const double height = std::min<double>(layout.height, m_device.height / m_zoom);
    return {m_centreX - width / 2, m_centreY - height / 2, width, height};
}

DeviceRect CompareGeometry::screen() const {
    return Place(visible());
}

DeviceRect CompareGeometry::Place(const LayoutRect& covered) const {
    const LayoutRect shown = visible();
    // The view's own rectangle the visible part fills (centred when smaller).
    const double left = (m_device.width - shown.width * m_zoom) / 2;
    const double top = (m_device.height - shown.height * m_zoom) / 2;
    const double x0 = left + (covered.x - shown.x) * m_zoom;
    const double y0 = top + (covered.y - shown.y) * m_zoom;
    const double x1 = x0 + covered.width * m_zoom;
    const double y1 = y0 + covered.height * m_zoom;
    // The edges are rounded, not the size, so rectangles that share an edge still meet on screen:
    // 10.4 to 20.6 becomes 10 to 21, 11 wide.
    const int x = int(std::lround(x0));
    const int y = int(std::lround(y0));
    return {x, y, int(std::lround(x1)) - x, int(std::lround(y1)) - y};
}

ViewRegion CompareGeometry::RegionFor(ComparedPicture picture) const {
    ViewRegion region;
    region.picture = picture;
    const PixelSize own = SizeOf(picture);
    const PixelSize layout = Layout();
    if (Empty(own) || Empty(layout) || Empty(m_device))
        return region;
    const LayoutRect shown = visible();
    const double fx = double(own.width) / layout.width;
    const double fy = double(own.height) / layout.height;
    // Whole pixels of the picture that cover the view; the drawing is placed
    // by what they cover, so the sides stay aligned to a device pixel.
    const auto span = [](double from, double length, double factor, int limit, int& start,
                         int& size) {
        // With a factor of 4, a view from 100.3 and 200 long spans 401.2 to 1201.2, so pixels 401
        // to 1202 are taken. The allowance keeps a rounding error from adding a pixel, and the
        // clamps leave at least one pixel inside the picture.
        start = std::clamp(int(std::floor(from * factor + kSameZoom)), 0, limit - 1);
        const int end =
            std::clamp(int(std::ceil((from + length) * factor - kSameZoom)), start + 1, limit);
        size = end - start;
    };
    span(shown.x, shown.width, fx, own.width, region.x, region.width);
    span(shown.y, shown.height, fy, own.height, region.y, region.height);
    const DeviceRect at = Place(Covered(region));
    // At a small zoom a thin region can round to nothing, but an asked-for region has at least one
    // device pixel each way.
    region.outWidth = std::max(1, at.width);
    region.outHeight = std::max(1, at.height);
    return region;
}

LayoutRect CompareGeometry::Covered(const ViewRegion& region) const {
    const PixelSize own = SizeOf(region.picture);
    const PixelSize layout = Layout();
    if (Empty(own) || Empty(layout))
        return {};
    const double fx = double(layout.width) / own.width;
    const double fy = double(layout.height) / own.height;
    return {region.x * fx, region.y * fy, region.width * fx, region.height * fy};
}

}  // namespace pixcinch
