/*
 * Drives the picture area of the Compare window: a subclass procedure on that one control turns
 * its paint, key, mouse and size messages into calls on the presenter. The presenter answers with
 * frames, which ShowFrame stores as converted bitmaps and a divider position before asking for a
 * repaint; painting reads only that stored state. Buttons arrive separately, through Command. The
 * area handle and the `follow` callback are cleared when the window is destroyed, so code that can
 * run afterwards tests them first.
 */
#include "frontends/win32/windows/compare_window.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <windowsx.h>
// clang-format on

#include <cstdlib>
#include <utility>

namespace pixcinch::win32 {
namespace {

// How near the divider, in device pixels at 96 dpi, a press takes hold of it.
constexpr int kDividerGrip = 6;

}  // namespace

CompareWindow::CompareWindow(HWND owner, PictureViewer& viewer,
                             std::function<void(ResultFollower*)> follow)
    : BuiltWindow(CompareWindowDesign(), owner),
      m_view(*this),
      m_presenter(m_view, viewer),
      m_follow(std::move(follow)),
      m_area(control("picCompare")) {
    // The area's messages reach AreaProc from here on, with this object as their reference data.
    // The presenter is told the area's size before it is handed to `follow`, so a result arriving
    // that way finds the size known.
    SetWindowSubclass(m_area, &CompareWindow::AreaProc, 1, reinterpret_cast<DWORD_PTR>(this));
    TellSize();
    m_follow(&m_presenter);
}

// Covers the case where the object goes while its window still exists: a base class destructor can
// no longer reach the Destroyed override here. If Destroyed has already run, both members are
// empty and nothing is done twice.
CompareWindow::~CompareWindow() {
    if (m_area)
        RemoveWindowSubclass(m_area, &CompareWindow::AreaProc, 1);
    if (m_follow)
        std::exchange(m_follow, nullptr)(nullptr);
}

// Forgets the area first, so a frame shown while the presenter closes invalidates nothing. The
// exchange empties m_follow before calling it, which keeps the farewell to a single call.
void CompareWindow::Destroyed() {
    m_area = nullptr;
    m_presenter.Closed();
    if (m_follow)
        std::exchange(m_follow, nullptr)(nullptr);
}

void CompareWindow::Command(std::string_view name) {
    if (name == "cmdFit")
        m_presenter.FitClicked();
    else if (name == "cmdActualSize")
        m_presenter.ActualSizeClicked();
    else if (name == "cmdClose")
        m_presenter.CloseClicked();
    // The keys keep working after a click.
    if (m_area)
        SetFocus(m_area);
}

bool CompareWindow::Handle(UINT message, WPARAM, LPARAM, LRESULT&) {
    // The area is laid out again with the window: its new size is the view's.
    if (message == WM_SIZE || message == WM_DPICHANGED)
        PostMessageW(m_area, WM_APP, 0, 0);
    // False leaves the message to the base class as well. The size is posted to the area rather
    // than read here, because the area still has its old box until the window has been laid out.
    return false;
}

void CompareWindow::TellSize() {
    RECT area{};
    GetClientRect(m_area, &area);
    // The scale is 1.0 because the client rectangle is already in device pixels.
    m_presenter.ViewResized(area.right, area.bottom, 1.0);
}

void CompareWindow::ShowFrame(const CompareFrame& frame) {
    m_showing = frame.showing;
    m_dividerX = frame.dividerX;
    Take(m_original, frame.original);
    Take(m_result, frame.result);
    // No background erase is asked for, since Paint covers the whole area itself.
    if (m_area)
        InvalidateRect(m_area, nullptr, FALSE);
}

void CompareWindow::Take(Bitmap& bitmap, const CompareFrame::Side& side) {
    bitmap.at = side.at;
    // Comparing pointers is enough to recognise the same pixels: `from` shares ownership of the
    // old buffer, so its address cannot be reused for a new one meanwhile. A pan or zoom therefore
    // costs no conversion.
    if (bitmap.from == side.pixels)
        return;
    // Remembered even when the checks below refuse the picture. The bitmap then stays empty, Draw
    // skips it, and the same buffer is not examined again.
    bitmap.from = side.pixels;
    bitmap.bgr.clear();
    const RgbPicture* pixels = side.pixels.get();
    // Only a buffer that holds every row it claims is drawn.
    if (!pixels || pixels->width < 1 || pixels->height < 1 ||
        pixels->rgb.size() < std::size_t(pixels->width) * pixels->height * 3)
        return;
    bitmap.width = pixels->width;
    bitmap.height = pixels->height;
    // Rows of a DIB start on four-byte boundaries: a width of 5 gives 15 bytes, rounded up to 16.
    // The arithmetic is done in size_t so that a large picture does not overflow an int.
    const std::size_t stride = (std::size_t(pixels->width) * 3 + 3) & ~std::size_t(3);
    bitmap.bgr.assign(stride * pixels->height, 0);
    for (int y = 0; y < pixels->height; ++y) {
        const std::uint8_t* from = pixels->rgb.data() + std::size_t(y) * pixels->width * 3;
        std::uint8_t* to = bitmap.bgr.data() + std::size_t(y) * stride;
        for (int x = 0; x < pixels->width; ++x) {
            // Red and blue change places, as a 24-bit DIB stores blue first.
            to[x * 3] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
}

// Stretches the whole bitmap to its place in the area and lets `clip` decide which part shows. An
// empty clip, such as the left half with the divider at 0, draws nothing.
void CompareWindow::Draw(HDC dc, const Bitmap& bitmap, const RECT& clip) {
    if (bitmap.bgr.empty() || clip.right <= clip.left)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.width;
    info.bmiHeader.biHeight = -bitmap.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // The clip can only be narrowed by IntersectClipRect, so it is undone through the saved state;
    // otherwise the second half of a split would be cut down to the first half's rectangle.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, bitmap.at.x, bitmap.at.y, bitmap.at.width, bitmap.at.height, 0, 0,
                  bitmap.width, bitmap.height, bitmap.bgr.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, saved);
}

// Fills the background first, as the pictures need not cover the area. In a split both pictures
// are drawn at their own places and meet at the divider, whose line goes on last: at 100 it covers
// columns 99 and 100.
void CompareWindow::Paint(HDC dc, const RECT& area) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_3DDKSHADOW));
    RECT left = area;
    RECT right = area;
    left.right = m_dividerX;
    right.left = m_dividerX;
    switch (m_showing) {
        case CompareFrame::Showing::Original:
            Draw(dc, m_original, area);
            break;
        case CompareFrame::Showing::Result:
            Draw(dc, m_result, area);
            break;
        case CompareFrame::Showing::Split: {
            Draw(dc, m_original, left);
            Draw(dc, m_result, right);
            const RECT line{m_dividerX - 1, area.top, m_dividerX + 1, area.bottom};
            FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
            break;
        }
    }
}

// Tells whether the key was one of the window's own; false sends it on to the control's default
// handling. Shift matters only for the left and right arrows, where it moves the divider instead
// of the picture.
bool CompareWindow::Key(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const auto press = [this](CompareKey pressed) {
        m_presenter.KeyPressed(pressed);
        return true;
    };
    switch (key) {
        case VK_ADD:
        case VK_OEM_PLUS:
            return press(CompareKey::ZoomIn);
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            return press(CompareKey::ZoomOut);
        case '1':
        case VK_NUMPAD1:
            return press(CompareKey::ActualSize);
        case 'F':
            return press(CompareKey::Fit);
        case VK_SPACE:
            return press(CompareKey::Flip);
        case VK_LEFT:
            return press(shift ? CompareKey::DividerLeft : CompareKey::Left);
        case VK_RIGHT:
            return press(shift ? CompareKey::DividerRight : CompareKey::Right);
        case VK_UP:
            return press(CompareKey::Up);
        case VK_DOWN:
            return press(CompareKey::Down);
        default:
            return false;
    }
}

// A press on the divider drags it; anywhere else it drags the picture.
void CompareWindow::Mouse(UINT message, LPARAM at) {
    // The macros keep the sign: with the mouse captured, a point left of or above the area has
    // negative coordinates.
    const POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    switch (message) {
        case WM_LBUTTONDOWN: {
            SetFocus(m_area);
            // Capture keeps the moves and the release coming to the area when the mouse leaves it
            // in mid-drag.
            SetCapture(m_area);
            // The grip grows with the window's dpi: 6 pixels at 96 become 9 at 144, counted to
            // either side of the divider.
            const int grip = MulDiv(kDividerGrip, int(dpi()), 96);
            m_drag =
                m_showing == CompareFrame::Showing::Split && std::abs(point.x - m_dividerX) <= grip
                    ? Drag::Divider
                    : Drag::Pan;
            m_dragFrom = point;
            break;
        }
        case WM_MOUSEMOVE:
            if (m_drag == Drag::Divider)
                m_presenter.DividerDragged(point.x);
            else if (m_drag == Drag::Pan)
                m_presenter.Dragged(point.x - m_dragFrom.x, point.y - m_dragFrom.y);
            // Each move becomes the start of the next, so a pan is reported in steps, not as the
            // distance from the press. The divider is given its absolute position instead.
            m_dragFrom = point;
            break;
        case WM_LBUTTONUP:
            m_drag = Drag::None;
            ReleaseCapture();
            break;
        default:
            break;
    }
}

LRESULT CALLBACK CompareWindow::AreaProc(HWND area, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR self) {
    auto* window = reinterpret_cast<CompareWindow*>(self);
    switch (message) {
        case WM_GETDLGCODE:
            // The arrows and characters are the area's; Tab and Escape stay
            // the dialog's.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (window->Key(wParam))
                return 0;
            break;
        // Keys are acted on at WM_KEYDOWN, so the characters they produce are dropped here.
        case WM_CHAR:
            return 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            window->Mouse(message, lParam);
            return 0;
        // Posted by Handle after a size or dpi change.
        case WM_APP:
            window->TellSize();
            return 0;
        // Claims the erase as done: the paint below covers every pixel, and erasing first would
        // show as flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(area, &paint);
            RECT client{};
            GetClientRect(area, &client);
            // Drawn off screen first, so a pan does not flicker.
            HDC memory = CreateCompatibleDC(dc);
            HBITMAP canvas = CreateCompatibleBitmap(dc, client.right, client.bottom);
            HGDIOBJ before = SelectObject(memory, canvas);
            window->Paint(memory, client);
            BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            // The canvas has to be out of the memory DC before it can be deleted.
            SelectObject(memory, before);
            DeleteObject(canvas);
            DeleteDC(memory);
            EndPaint(area, &paint);
            return 0;
        }
        default:
            break;
    }
    return DefSubclassProc(area, message, wParam, lParam);
}

}  // namespace pixcinch::win32
