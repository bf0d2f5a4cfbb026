#pragma once

// The widget of a table's pixel area: it takes the keyboard, and its window
// draws it and reads its keys and mouse through the hooks below. It never
// loads a picture itself; the window paints pixels it was given.

#include <QWidget>
#include <functional>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace pixcinch {

class PixelArea final : public QWidget {
    Q_OBJECT
public:
    explicit PixelArea(QWidget* parent);

    std::function<void(QPainter&)> paint;
    std::function<void()> resized;
    // True when the key was used.
    std::function<bool(QKeyEvent*)> key;
    std::function<void(QMouseEvent*)> mouse;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace pixcinch
