#pragma once

// The Compare window in Qt: the controls of its table, the picture area
// drawn from the presenter's frames (pixels the editor answered, in buffers
// the window made; never a picture file loaded here), its keys and drags
// handed to the presenter. It can be resized: the picture area takes the room.

#include <QDialog>
#include <QRect>
#include <functional>
#include <map>
#include <string>

#include "core/windows/compare/compare_presenter.h"
#include "frontends/qt/windows/common/built_controls.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace pixcinch {

class PixelArea;

class CompareWindow : public QDialog {
    Q_OBJECT
public:
    // `follow` is told the presenter once it is made and nothing once it goes.
    CompareWindow(PictureViewer& viewer, std::function<void(ResultFollower*)> follow,
                  QWidget* parent = nullptr);
    ~CompareWindow() override;

    const ComparePresenter& presenter() const { return m_presenter; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class View final : public ControlsView<CompareView> {
    public:
        View(BuiltControls& controls, CompareWindow* window);
        void ShowFrame(const CompareFrame& frame) override;

    private:
        CompareWindow* m_window;
    };

    void ConnectEvents();
    void Arrange();
    void Paint(QPainter& painter);
    void TellSize();
    bool Key(QKeyEvent* event);
    void Mouse(QMouseEvent* event);

    BuiltControls m_controls;
    PixelArea* m_area;
    std::map<std::string, QRect, std::less<>> m_laidOut;
    QSize m_laidOutSize;
    View m_view;
    ComparePresenter m_presenter;
    std::function<void(ResultFollower*)> m_follow;
    CompareFrame m_frame;
    enum class Drag { None, Divider, Pan } m_drag = Drag::None;
    QPointF m_dragFrom;
};

}  // namespace pixcinch
