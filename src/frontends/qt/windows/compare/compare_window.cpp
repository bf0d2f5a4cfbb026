/*
 * Runs a resizable window that compares an original picture with its result. Buttons, keys, drags
 * and size changes go to the presenter, which answers through View::ShowFrame; the frame is stored
 * in m_frame and drawn at the next repaint. The presenter works in device pixels and Qt in its own
 * units, so Paint divides by the screen's scale and Mouse multiplies by it. The laid-out boxes
 * recorded in the constructor are the fixed base from which Arrange computes every resize.
 */
#include "frontends/qt/windows/compare/compare_window.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "core/windows/stretch_layout.h"
#include "frontends/qt/windows/common/pixel_area.h"
#include "frontends/qt/windows/common/twips.h"

namespace pixcinch {
namespace {

// How near the divider, in the toolkit's units, a press takes hold of it.
constexpr double kDividerGrip = 6;

}  // namespace

CompareWindow::View::View(BuiltControls& controls, CompareWindow* window)
    : ControlsView(controls, [window](WindowView::Closing) { window->close(); }),
      m_window(window) {}

// The stored copy serves later repaints and also tells Mouse where the divider is. update() only
// queues the painting, so several frames in a row may end in one repaint.
void CompareWindow::View::ShowFrame(const CompareFrame& frame) {
    m_window->m_frame = frame;
    m_window->m_area->update();
}

// The members build on one another in their declared order: controls, picture area, view,
// presenter. The table must supply "picCompare" as a PixelArea, because the pointer is used
// unchecked.
CompareWindow::CompareWindow(PictureViewer& viewer, std::function<void(ResultFollower*)> follow,
                             QWidget* parent)
    : QDialog(parent, Qt::Window),
      m_controls(CompareWindowDesign(), this, this),
      m_area(m_controls.get<PixelArea>("picCompare")),
      m_view(m_controls, this),
      m_presenter(m_view, viewer),
      m_follow(std::move(follow)) {
    // Closing deletes the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    m_controls.GrowLabels();
    // Boxes are recorded after GrowLabels, so that the grown captions belong to the base layout,
    // and before any resize can move them.
    for (const ControlDesign& row : CompareWindowDesign().controls)
        if (QWidget* control = m_controls.widget(row.name))
            m_laidOut.emplace(std::string(row.name), control->geometry());
    QRect used;
    for (const auto& [name, box] : m_laidOut)
        used |= box;
    const int margin = Px(CompareWindowDesign().marginTwips);
    m_laidOutSize = QSize(used.right() + 1 + margin, used.bottom() + 1 + margin);
    const TwipsSize least = LeastStretch(CompareWindowDesign());
    setMinimumSize(Px(least.width), Px(least.height));
    resize(m_laidOutSize);
    ConnectEvents();
    m_area->setFocus();
    TellSize();
    // The presenter is handed out last, when its hooks are connected and it knows the size of the
    // picture area. The function must not be empty, as calling an empty std::function throws.
    m_follow(&m_presenter);
}

CompareWindow::~CompareWindow() {
    // This body runs before the members are destroyed, so the follower is withdrawn while the
    // presenter still exists.
    m_follow(nullptr);
}

void CompareWindow::ConnectEvents() {
    // The picture area keeps the keyboard, so every key of the window reaches it.
    for (const char* name : {"cmdFit", "cmdActualSize", "cmdClose"})
        m_controls.get<QPushButton>(name)->setFocusPolicy(Qt::NoFocus);
    connect(m_controls.get<QPushButton>("cmdFit"), &QPushButton::clicked, this,
            [this] { m_presenter.FitClicked(); });
    connect(m_controls.get<QPushButton>("cmdActualSize"), &QPushButton::clicked, this,
            [this] { m_presenter.ActualSizeClicked(); });
    connect(m_controls.get<QPushButton>("cmdClose"), &QPushButton::clicked, this,
            [this] { m_presenter.CloseClicked(); });
    m_area->paint = [this](QPainter& painter) { Paint(painter); };
    m_area->resized = [this] { TellSize(); };
    m_area->key = [this](QKeyEvent* event) { return Key(event); };
    m_area->mouse = [this](QMouseEvent* event) { Mouse(event); };
}

void CompareWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Arrange();
}

// Each control at its laid-out box, moved and grown by what the window has
// beyond its laid-out size.
void CompareWindow::Arrange() {
    const WindowDesign& design = CompareWindowDesign();
    // Measured from the laid-out size and not from the previous one, so repeated resizes do not
    // add up. With 100 more in width, a box that follows by moveX shifts 100 to the right and one
    // with growX becomes 100 wider; a smaller window gives negative values.
    const QSize extra = size() - m_laidOutSize;
    for (const ControlDesign& row : design.controls) {
        const auto found = m_laidOut.find(row.name);
        if (found == m_laidOut.end())
            continue;
        const Follow follow = FollowOf(design, row);
        QRect box = found->second;
        box.translate(follow.moveX ? extra.width() : 0, follow.moveY ? extra.height() : 0);
        box.setWidth(box.width() + (follow.growX ? extra.width() : 0));
        box.setHeight(box.height() + (follow.growY ? extra.height() : 0));
        // Resizing the picture area fires its resized hook, which reports the new size to the
        // presenter through TellSize.
        m_controls.widget(row.name)->setGeometry(box);
    }
}

void CompareWindow::TellSize() {
    m_presenter.ViewResized(m_area->width(), m_area->height(), m_area->devicePixelRatioF());
}

void CompareWindow::Paint(QPainter& painter) {
    const double scale = m_area->devicePixelRatioF();
    const auto draw = [&](const CompareFrame::Side& side, const QRectF& clip) {
        const RgbPicture* pixels = side.pixels.get();
        // Only a buffer that holds every row it claims is drawn.
        if (!pixels || pixels->width < 1 || pixels->height < 1 ||
            pixels->rgb.size() < std::size_t(pixels->width) * pixels->height * 3)
            return;
        // This QImage borrows the buffer without copying, which m_frame keeps alive during the
        // draw. The row length is passed explicitly because the rows are packed, while QImage
        // would otherwise expect them aligned to 4 bytes.
        const QImage image(pixels->rgb.data(), pixels->width, pixels->height, pixels->width * 3,
                           QImage::Format_RGB888);
        painter.save();
        painter.setClipRect(clip);
        // Without smoothing, enlarged pixels keep their hard edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(side.at.x / scale, side.at.y / scale, side.at.width / scale,
                                 side.at.height / scale),
                          image);
        // Restoring drops the clip, so the divider line drawn later is not cut by either half.
        painter.restore();
    };
    const QRectF all(0, 0, m_area->width(), m_area->height());
    // A divider at device pixel 300 is drawn at 200 when the scale is 1.5.
    const double divider = m_frame.dividerX / scale;
    switch (m_frame.showing) {
        case CompareFrame::Showing::Original:
            draw(m_frame.original, all);
            break;
        case CompareFrame::Showing::Result:
            draw(m_frame.result, all);
            break;
        case CompareFrame::Showing::Split:
            draw(m_frame.original, QRectF(0, 0, divider, all.height()));
            draw(m_frame.result, QRectF(divider, 0, all.width() - divider, all.height()));
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawLine(QPointF(divider, 0), QPointF(divider, all.height()));
            break;
    }
}

// Returns true for a key it passed to the presenter. Others, such as Escape, return false and go
// on to the dialog. Shift matters only for Left and Right, where it moves the divider instead of
// the view.
bool CompareWindow::Key(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto press = [this](CompareKey key) {
        m_presenter.KeyPressed(key);
        return true;
    };
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return press(CompareKey::ZoomIn);
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return press(CompareKey::ZoomOut);
        case Qt::Key_1:
            return press(CompareKey::ActualSize);
        case Qt::Key_F:
            return press(CompareKey::Fit);
        case Qt::Key_Space:
            return press(CompareKey::Flip);
        case Qt::Key_Left:
            return press(shift ? CompareKey::DividerLeft : CompareKey::Left);
        case Qt::Key_Right:
            return press(shift ? CompareKey::DividerRight : CompareKey::Right);
        case Qt::Key_Up:
            return press(CompareKey::Up);
        case Qt::Key_Down:
            return press(CompareKey::Down);
        default:
            return false;
    }
}

// A press on the divider drags it; anywhere else it drags the picture.
void CompareWindow::Mouse(QMouseEvent* event) {
    const double scale = m_area->devicePixelRatioF();
    const QPointF at = event->position();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (event->button() != Qt::LeftButton)
                return;
            // The grip is measured in Qt's units: with the divider drawn at 200, a press from 194
            // to 206 takes hold of it. Outside the split view there is no divider to take, so a
            // press pans.
            m_drag = m_frame.showing == CompareFrame::Showing::Split &&
                             std::abs(at.x() - m_frame.dividerX / scale) <= kDividerGrip
                         ? Drag::Divider
                         : Drag::Pan;
            m_dragFrom = at;
            break;
        case QEvent::MouseMove:
            // The divider gets an absolute position, while panning gets the step since the
            // previous event; that is why m_dragFrom advances with each move.
            if (m_drag == Drag::Divider)
                m_presenter.DividerDragged(int(at.x() * scale));
            else if (m_drag == Drag::Pan)
                m_presenter.Dragged((at.x() - m_dragFrom.x()) * scale,
                                    (at.y() - m_dragFrom.y()) * scale);
            m_dragFrom = at;
            break;
        case QEvent::MouseButtonRelease:
            m_drag = Drag::None;
            break;
        default:
            break;
    }
}

}  // namespace pixcinch
