#pragma once

// The Compare window: the original and the result side by side at the same
// on-screen size, split by a divider, or either one over the whole view;
// fit, 100 % of the result and zoom steps, panning. Its pixels come from one
// view session that lives as long as the window, asked only for what is on
// screen; the newest request of a picture supersedes older ones.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/picture_pixels.h"
#include "core/windows/compare/compare_geometry.h"
#include "core/windows/compare/compared_result.h"
#include "core/windows/window_view.h"

namespace pixcinch {

// What the view draws: each picture's pixels (none while there are none)
// scaled into their rectangle, the original left of the divider and the
// result right of it, or one picture over the whole view.
struct CompareFrame {
    enum class Showing { Split, Original, Result };
    struct Side {
        std::shared_ptr<const RgbPicture> pixels;
        DeviceRect at;
    };
    Showing showing = Showing::Split;
    int dividerX = 0;  // device pixels from the view's left edge
    Side original;
    Side result;
};

class CompareView : public WindowView {
public:
    // Replaces what the picture area shows; the view keeps the pixels it is
    // given until the next frame.
    virtual void ShowFrame(const CompareFrame& frame) = 0;
};

// The keys of the Compare window, as each front-end reads them.
enum class CompareKey {
    ZoomIn,      // +
    ZoomOut,     // −
    ActualSize,  // 1
    Fit,         // F
    Left,        // the arrows pan; with nothing to pan, Left and Right move the divider
    Right,
    Up,
    Down,
    DividerLeft,   // Shift+Left
    DividerRight,  // Shift+Right
    Flip,          // Space: the whole view shows the original, then the result, in turn
};

class ComparePresenter final : public ResultFollower {
public:
    ComparePresenter(CompareView& view, PictureViewer& viewer);
    ComparePresenter(const ComparePresenter&) = delete;
    ComparePresenter& operator=(const ComparePresenter&) = delete;

    // The main window's picture and its result; a new picture starts a new
    // session.
    void Follow(const ComparedResult& result) override;
    // The picture area's size in the toolkit's units, and the display's scale.
    void ViewResized(double width, double height, double scale);
    void KeyPressed(CompareKey key);
    void FitClicked() { KeyPressed(CompareKey::Fit); }
    void ActualSizeClicked() { KeyPressed(CompareKey::ActualSize); }
    // The divider dragged to a device pixel of the picture area.
    void DividerDragged(int deviceX);
    // The picture dragged by device pixels.
    void Dragged(double dx, double dy);
    void CloseClicked();
    // The window is gone: its editor ends now, whenever the presenter goes.
    void Closed();

    const CompareGeometry& geometry() const { return m_geometry; }
    CompareFrame::Showing showing() const { return m_showing; }

private:
    struct Held {
        std::shared_ptr<const RgbPicture> pixels;
        ViewRegion region;     // what they are of
        int asked = 0;         // the newest request's number
        bool pending = false;  // and it is not answered yet
        ViewRegion askedFor;   // and its region
    };

    void StartSession(const std::string& original);
    void OnReady(int session, const Result<ComparedSizes>& sizes);
    void UseResult();
    void OnResultSet(int session, int serial, const Result<ComparedSizes>& sizes);
    void DropResult();
    void Forget(ComparedPicture picture);
    void Changed();
    void Ask(ComparedPicture picture);
    void OnPixels(ComparedPicture picture, int asked, const Result<RgbPicture>& pixels);
    void Redraw();
    void ShowLabels();
    void Problem(const std::string& text);
    Held& HeldOf(ComparedPicture picture);

    CompareView& m_view;
    PictureViewer& m_viewer;
    std::unique_ptr<ViewSession> m_session;
    int m_sessionNumber = 0;  // answers of an older session are dropped
    bool m_ready = false;
    bool m_starting = false;  // within StartViewSession
    std::optional<Result<ComparedSizes>> m_earlyReady;
    ComparedSizes m_sizes;
    std::string m_original;
    ComparedResult m_followed;
    int m_resultSerial = 0;  // answers about an older result are dropped
    // The result the session holds: the percentage and bytes it was made at.
    bool m_hasResult = false;
    ComparedResult m_shownResult;
    CompareGeometry m_geometry;
    CompareFrame::Showing m_showing = CompareFrame::Showing::Split;
    std::array<Held, 2> m_held;
    std::string m_problem;
};

}  // namespace pixcinch
