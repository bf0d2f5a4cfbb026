/*
 * Follows the main window's result and keeps the Compare view showing it beside its original.
 * Follow opens a viewing session for a new original; once the sizes arrive, the result is handed
 * to that session and CompareGeometry decides which regions to request. Answers come through
 * callbacks that carry the number they were asked under, and those with an outdated number are
 * dropped. The last pixels of each picture are held and redrawn at their present place until newer
 * ones arrive. Moves that change what is in view go through Changed, the others only through
 * Redraw.
 */
#include "core/windows/compare/compare_presenter.h"

#include <utility>

#include "core/rules/text_conversions.h"

namespace pixcinch {
namespace {

std::size_t Index(ComparedPicture picture) {
    return picture == ComparedPicture::Original ? 0 : 1;
}

// The output size counts too: the same part of a picture at another zoom needs other pixels.
bool SameRegion(const ViewRegion& a, const ViewRegion& b) {
    return a.picture == b.picture && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height && a.outWidth == b.outWidth && a.outHeight == b.outHeight;
}

bool HasFile(ComparedResult::Kind kind) {
    return kind == ComparedResult::Kind::Predicted || kind == ComparedResult::Kind::Shrunk;
}

// Only for a result that HasFile accepts: every kind but Predicted is worded as the outcome of
// Resize.
std::string ResultText(const ComparedResult& result) {
    const std::string bytes = GroupedCount(result.bytes) + " bytes";
    const std::string at = "Result at " + PercentLabel(result.percent) + ": ";
    return result.kind == ComparedResult::Kind::Predicted ? at + bytes + " (predicted)"
                                                          : at + bytes + " (after Resize)";
}

}  // namespace

ComparePresenter::ComparePresenter(CompareView& view, PictureViewer& viewer)
    : m_view(view), m_viewer(viewer) {}

ComparePresenter::Held& ComparePresenter::HeldOf(ComparedPicture picture) {
    return m_held[Index(picture)];
}

void ComparePresenter::Follow(const ComparedResult& result) {
    // Stored before anything else, since UseResult and ShowLabels read it. While a session is
    // still opening, the result waits here until OnReady takes it up.
    m_followed = result;
    if (result.original != m_original)
        StartSession(result.original);
    else if (m_ready)
        UseResult();
    ShowLabels();
}

// --- The session --------------------------------------------------------------------

void ComparePresenter::StartSession(const std::string& original) {
    // Whatever was shown is of another picture.
    m_session.reset();
    // Everything tied to the old original is cleared before the new session starts, so the redraw
    // below shows an empty frame and not the former picture.
    m_ready = false;
    m_original = original;
    m_sizes = {};
    m_hasResult = false;
    Forget(ComparedPicture::Original);
    Forget(ComparedPicture::Result);
    m_problem.clear();
    m_geometry.SetPictures({}, {});
    Redraw();
    // The callback keeps this number, so an answer meant for an earlier session is recognised in
    // OnReady.
    const int number = ++m_sessionNumber;
    m_starting = true;
    m_session = m_viewer.StartViewSession(
        original, [this, number](const Result<ComparedSizes>& sizes) { OnReady(number, sizes); });
    m_starting = false;
    // A viewer that knew the sizes at once answered before its session was held.
    if (m_earlyReady)
        OnReady(number, *std::exchange(m_earlyReady, std::nullopt));
}

void ComparePresenter::OnReady(int session, const Result<ComparedSizes>& sizes) {
    if (session != m_sessionNumber)
        return;
    // The call came from inside StartViewSession, when m_session is not yet assigned. Ask and
    // UseResult need it, so the sizes are put aside and StartSession calls again once it is held.
    if (m_starting) {
        m_earlyReady = sizes;
        return;
    }
    if (!sizes) {
        // Nothing can be shown, so nothing more is asked of it.
        m_session.reset();
        Problem("The picture cannot be shown.\n\n" + sizes.reason());
        return;
    }
    m_ready = true;
    m_sizes = *sizes;
    // The original is laid out and asked for alone at first, so it can appear before the result is
    // known.
    m_geometry.SetPictures({m_sizes.originalWidth, m_sizes.originalHeight}, {});
    Ask(ComparedPicture::Original);
    UseResult();
    Redraw();
    ShowLabels();
}

// Needs an open session whose sizes have arrived; Follow and OnReady both see to that.
void ComparePresenter::UseResult() {
    switch (m_followed.kind) {
        case ComparedResult::Kind::Working:
            // The result shown stays until the new one is known, so the
            // slider's moves do not blank the view.
            return;
        case ComparedResult::Kind::None:
        case ComparedResult::Kind::NoPrediction:
            DropResult();
            return;
        case ComparedResult::Kind::Predicted:
        case ComparedResult::Kind::Shrunk:
            break;
    }
    // Each result handed over takes a new serial. If the slider goes from 40 to 50 before the
    // first answer, the answer for 40 carries the older serial and is ignored.
    const int serial = ++m_resultSerial;
    const int session = m_sessionNumber;
    m_session->SetResult(m_followed.file,
                         [this, session, serial](const Result<ComparedSizes>& sizes) {
                             OnResultSet(session, serial, sizes);
                         });
}

void ComparePresenter::OnResultSet(int session, int serial, const Result<ComparedSizes>& sizes) {
    if (session != m_sessionNumber || serial != m_resultSerial)
        return;
    if (!sizes) {
        // Dropped first, so that the message stands beside a view that no longer holds the
        // previous result.
        DropResult();
        Problem("The result cannot be shown.\n\n" + sizes.reason());
        return;
    }
    m_problem.clear();
    m_sizes = *sizes;
    m_hasResult = true;
    m_shownResult = m_followed;
    // The pixels of the result before are of another file.
    Forget(ComparedPicture::Result);
    // The new sizes must be in place before Changed, because the regions it asks for are worked
    // out from the result's layout.
    m_geometry.SetPictures({m_sizes.originalWidth, m_sizes.originalHeight},
                           {m_sizes.resultWidth, m_sizes.resultHeight});
    Changed();
    ShowLabels();
}

// Raising the serial also turns away the answer to a SetResult still under way. The geometry keeps
// the dropped result's size, so the original stays where it is on screen.
void ComparePresenter::DropResult() {
    ++m_resultSerial;
    m_hasResult = false;
    Forget(ComparedPicture::Result);
    Redraw();
}

// What is held, and any answer still to come, is of pictures no longer shown.
void ComparePresenter::Forget(ComparedPicture picture) {
    Held& held = HeldOf(picture);
    held.pixels.reset();
    held.pending = false;
    // OnPixels compares this count with the number its request was given, so raising it is what
    // makes a late answer void; clearing `pending` alone would not.
    ++held.asked;
}

// --- What is asked --------------------------------------------------------------------

// The view moved: what is held is drawn where it now lies at once, and what
// is on screen now is asked for.
void ComparePresenter::Changed() {
    Redraw();
    if (!m_ready)
        return;
    Ask(ComparedPicture::Original);
    if (m_hasResult)
        Ask(ComparedPicture::Result);
}

void ComparePresenter::Ask(ComparedPicture picture) {
    const ViewRegion region = m_geometry.RegionFor(picture);
    Held& held = HeldOf(picture);
    // A region of width 0 means that the view or the picture has no size yet. Changed asks again
    // once it has one.
    if (region.width == 0 || !m_session)
        return;
    // Asked already, or held: the answer would be the same pixels.
    if ((held.pending && SameRegion(held.askedFor, region)) ||
        (held.pixels && SameRegion(held.region, region)))
        return;
    // The number, the flag and the region are all set before Request, so an answer given from
    // within that call would already find them.
    const int asked = ++held.asked;
    held.pending = true;
    held.askedFor = region;
    m_session->Request(region, [this, picture, asked](const Result<RgbPicture>& pixels) {
        OnPixels(picture, asked, pixels);
    });
}

void ComparePresenter::OnPixels(ComparedPicture picture, int asked,
                                const Result<RgbPicture>& pixels) {
    Held& held = HeldOf(picture);
    // An answer to a request since superseded is of a view no longer shown.
    if (asked != held.asked)
        return;
    held.pending = false;
    // Pixels held from before stay on screen beside the message. As `pending` is now off, the next
    // move may ask for the region again.
    if (!pixels) {
        Problem("The " + std::string(picture == ComparedPicture::Original ? "original" : "result") +
                " cannot be shown.\n\n" + pixels.reason());
        return;
    }
    held.pixels = std::make_shared<const RgbPicture>(*pixels);
    // The pixels are kept with the region they were asked for, which Redraw needs to place them
    // after the view has moved on.
    held.region = held.askedFor;
    Redraw();
}

// --- What is shown ----------------------------------------------------------------------

void ComparePresenter::Redraw() {
    // Builds the frame from what is held and requests nothing, so it can be called at any stage. A
    // side without pixels is passed on empty.
    CompareFrame frame;
    frame.showing = m_showing;
    frame.dividerX = m_geometry.dividerX();
    const auto side = [this](ComparedPicture picture) {
        const Held& held = HeldOf(picture);
        CompareFrame::Side shown;
        if (held.pixels) {
            shown.pixels = held.pixels;
            // The held region is laid out and then placed by the present zoom and centre, so older
            // pixels are shifted and scaled to where their part of the picture now lies.
            shown.at = m_geometry.Place(m_geometry.Covered(held.region));
        }
        return shown;
    };
    frame.original = side(ComparedPicture::Original);
    frame.result = side(ComparedPicture::Result);
    m_view.ShowFrame(frame);
    const int percent = m_geometry.zoomPercent();
    // A fitted zoom of 0.37 reads "Fit (37%)", a chosen one just "37%".
    m_view.SetText("lblZoom", m_geometry.fitted() ? "Fit (" + PercentLabel(percent) + ")"
                                                  : PercentLabel(percent));
    switch (m_showing) {
        case CompareFrame::Showing::Split:
            m_view.SetText("lblShowing", "Left: the original. Right: the result.");
            break;
        case CompareFrame::Showing::Original:
            m_view.SetText("lblShowing", "The whole view: the original.");
            break;
        case CompareFrame::Showing::Result:
            m_view.SetText("lblShowing", "The whole view: the result.");
            break;
    }
}

void ComparePresenter::ShowLabels() {
    std::string text;
    // The first case that matches wins. The finished text needs the shown result to agree with the
    // followed one in percent, kind and bytes. With 40% shown and 50% being worked out, the label
    // names 50% and adds that 40% is shown meanwhile.
    const ComparedResult& now = m_followed;
    if (!m_ready && m_problem.empty())
        text = "Opening the picture\u2026";
    else if (now.kind == ComparedResult::Kind::None)
        text = "No result yet: move the slider or press Resize in the main window.";
    else if (now.kind == ComparedResult::Kind::NoPrediction)
        text = "Result at " + PercentLabel(now.percent) + ": no prediction";
    else if (m_hasResult && HasFile(now.kind) && m_shownResult.percent == now.percent &&
             m_shownResult.kind == now.kind && m_shownResult.bytes == now.bytes)
        text = ResultText(m_shownResult);
    else if (now.kind == ComparedResult::Kind::Working && m_hasResult)
        text = "Result at " + PercentLabel(now.percent) + ": working it out\u2026 (" +
               PercentLabel(m_shownResult.percent) + " shown meanwhile)";
    else
        text = "Result at " + PercentLabel(now.percent) + ": working it out\u2026";
    m_view.SetText("lblResult", text);
    // The reason for a missing prediction appears only while there is no problem to report.
    m_view.SetText("lblProblem", now.kind == ComparedResult::Kind::NoPrediction && m_problem.empty()
                                     ? now.reason
                                     : m_problem);
}

// The message stays until a new session starts or a result is set successfully.
void ComparePresenter::Problem(const std::string& text) {
    m_problem = text;
    ShowLabels();
}

// --- The user's moves -------------------------------------------------------------------

void ComparePresenter::ViewResized(double width, double height, double scale) {
    // Until the view has a size, RegionFor gives nothing to ask for, so the first size reported
    // here is what lets requests begin.
    m_geometry.SetView(width, height, scale);
    Changed();
}

// Keys that change zoom or position leave the switch and reach Changed. The divider and flip keys
// return early, because they need no new pixels.
void ComparePresenter::KeyPressed(CompareKey key) {
    switch (key) {
        case CompareKey::ZoomIn:
            m_geometry.ZoomIn();
            break;
        case CompareKey::ZoomOut:
            m_geometry.ZoomOut();
            break;
        case CompareKey::ActualSize:
            m_geometry.ActualSize();
            break;
        case CompareKey::Fit:
            m_geometry.Fit();
            break;
        case CompareKey::Left:
        case CompareKey::Right:
            // With the whole picture in view there is nothing to pan, so the arrows move the
            // divider. The nested call ends in the divider cases, which do not call again.
            if (!m_geometry.pannable()) {
                KeyPressed(key == CompareKey::Left ? CompareKey::DividerLeft
                                                   : CompareKey::DividerRight);
                return;
            }
            m_geometry.PanStep(key == CompareKey::Left ? -1 : 1, 0);
            break;
        case CompareKey::Up:
        case CompareKey::Down:
            // When the full height is in view, ClampCentre puts the centre back and the key has no
            // effect.
            m_geometry.PanStep(0, key == CompareKey::Up ? -1 : 1);
            break;
        case CompareKey::DividerLeft:
        case CompareKey::DividerRight:
            // Moving the divider is a comparison side by side again.
            m_showing = CompareFrame::Showing::Split;
            m_geometry.MoveDividerStep(key == CompareKey::DividerLeft ? -1 : 1);
            Redraw();
            return;
        case CompareKey::Flip:
            // From the split view the first press shows the original, and further presses
            // alternate between the two. Only moving the divider brings the split back.
            m_showing = m_showing == CompareFrame::Showing::Original
                            ? CompareFrame::Showing::Result
                            : CompareFrame::Showing::Original;
            Redraw();
            return;
    }
    Changed();
}

void ComparePresenter::DividerDragged(int deviceX) {
    m_showing = CompareFrame::Showing::Split;
    m_geometry.SetDividerAt(deviceX);
    // A redraw is enough: the regions asked for span the whole view on both sides, wherever the
    // divider stands.
    Redraw();
}

void ComparePresenter::Dragged(double dx, double dy) {
    m_geometry.Pan(dx, dy);
    // Called for each movement of a drag; Ask skips a region that is already pending or held, so
    // tiny moves need not cause new requests.
    Changed();
}

void ComparePresenter::CloseClicked() {
    // Only asks the view to close; the session is let go in Closed.
    m_view.Close(WindowView::Closing::Dismissed);
}

void ComparePresenter::Closed() {
    m_session.reset();
    m_ready = false;
    // Makes late answers about sizes or a result outdated. Clearing the original below lets a
    // later Follow with the same picture open a new session.
    ++m_sessionNumber;
    m_original.clear();
}

}  // namespace pixcinch
