#pragma once

// The Shrink Several Pictures window in Qt: the controls of its table, each
// event handed to its presenter. Pictures dropped onto it are added. The
// window can be resized: its list takes the room, the controls below keep to
// the bottom, and on a screen too small for it even so, it scrolls.

#include <QDialog>
#include <QMenuBar>
#include <QPixmap>
#include <QRect>
#include <map>
#include <string>
#include <vector>

#include "core/windows/several/several_presenter.h"
#include "frontends/qt/windows/common/built_controls.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace pixcinch {

struct Platform;
struct Thresholds;

class SeveralWindow : public QDialog {
    Q_OBJECT
public:
    SeveralWindow(Platform& platform, const Thresholds& thresholds,
                  const std::vector<std::string>& pictures, QWidget* parent = nullptr);

    const SeveralPresenter& presenter() const { return m_presenter; }

public slots:
    // Escape and the close box: a Shrink All under way stops first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class View final : public ControlsView<SeveralView> {
    public:
        View(BuiltControls& controls, SeveralWindow* window);
        void SetText(std::string_view control, const std::string& text) override;
        void SetRowCount(std::string_view list, int count) override;
        void SetRow(std::string_view list, int index, const ListRow& row) override;
        std::vector<int> SelectedRows(std::string_view list) const override;
        int SliderValue() const override;
        void SetSliderValue(int value) override;
        void SetProgress(std::string_view bar, int done, int total) override;
        void SetVisible(std::string_view control, bool visible) override;
        bool IsChosen(std::string_view option) const override;
        void SetChosen(std::string_view option, bool chosen) override;
        void SetWarning(std::string_view label, bool warning) override;
        RowsInView VisibleRows(std::string_view list) const override;
        DevicePixels RowPictureRoom(std::string_view list) const override;

    private:
        QTreeWidget* List(std::string_view name) const;
        void SetThumbnail(QTreeWidgetItem* item, int index, const ListRow& row);
        static QPixmap ThumbnailPixmap(const RgbPicture* picture, qreal ratio);
        SeveralWindow* m_window;
        // What each row's thumbnail shows, made into a pixmap once.
        struct Thumbnail {
            std::shared_ptr<const RgbPicture> picture;
            QPixmap pixmap;
        };
        std::vector<Thumbnail> m_thumbnails;
    };

    void ConnectEvents();
    void KeepLaidOut();
    // The least and laid-out sizes of the client area, from the laid-out boxes.
    void SizeLaidOut();
    // A label whose new text is longer than its box widens, as it would
    // have when laid out, and the window with it where the screen has room.
    void RefitLabel(std::string_view name);
    void SizeToScreen();
    // Each control at its laid-out box, moved and grown by what the client
    // area has beyond the laid-out size.
    void Arrange();

    QWidget* m_client;
    QMenuBar* m_menuBar;  // the Edit menu's
    BuiltControls m_controls;
    std::map<std::string, QRect, std::less<>> m_laidOut;
    QSize m_laidOutSize;
    View m_view;
    SeveralPresenter m_presenter;
};

}  // namespace pixcinch
