/*
 * Hands painting, resizing, keys and mouse to whichever hooks the owner has set; an empty hook is
 * skipped. Key presses meet the hook in event() first, and the ones it declines go on through Qt's
 * normal handling.
 */
#include "frontends/qt/windows/common/pixel_area.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pixcinch {

PixelArea::PixelArea(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PixelArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from erasing the background, so the whole area must be filled
    // here before the hook draws over it.
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (paint)
        paint(painter);
}

void PixelArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resized)
        resized();
}

void PixelArea::keyPressEvent(QKeyEvent* event) {
    if (key && key(event))
        return;
    // QWidget ignores the key, which lets it travel on to the parent window.
    QWidget::keyPressEvent(event);
}

bool PixelArea::event(QEvent* event) {
    // The arrows and Tab would otherwise move the focus before they reach it.
    if (event->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        // Tab and Backtab go straight to QWidget::event.
        if (press->key() != Qt::Key_Tab && press->key() != Qt::Key_Backtab && key && key(press))
            return true;
    }
    // Moved to a screen of another scale: the view's device size changes.
    if (event->type() == QEvent::ScreenChangeInternal && resized)
        resized();
    return QWidget::event(event);
}

void PixelArea::mousePressEvent(QMouseEvent* event) {
    if (mouse)
        mouse(event);
}

void PixelArea::mouseMoveEvent(QMouseEvent* event) {
    if (mouse)
        mouse(event);
}

void PixelArea::mouseReleaseEvent(QMouseEvent* event) {
    if (mouse)
        mouse(event);
}

}  // namespace pixcinch
