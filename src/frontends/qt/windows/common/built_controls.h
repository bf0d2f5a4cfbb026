#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/windows/controls.h"
#include "core/windows/window_view.h"

class QAction;
class QDialog;
class QMenuBar;
class QStatusBar;

namespace pixcinch {

// A window's controls, built from its table and found by design name. It
// does for the Qt front-end what every view needs: set and read texts,
// enable controls, put the keyboard in a box.
class BuiltControls {
public:
    // Builds every row of `design` on `client`: placed controls where the
    // design put them, menus on `menuBar` and status lines on `statusBar`
    // when the window has them. The window gets its name, title, icon and font.
    BuiltControls(const WindowDesign& design, QWidget* window, QWidget* client,
                  QMenuBar* menuBar = nullptr, QStatusBar* statusBar = nullptr);

    const WindowDesign& design() const { return m_design; }
    QWidget* widget(std::string_view name) const;
    QAction* action(std::string_view name) const;
    template <typename T>
    T* get(std::string_view name) const {
        return qobject_cast<T*>(widget(name));
    }

    // The window's own name sets its title.
    void SetText(std::string_view name, const std::string& text);
    std::string Text(std::string_view name) const;
    void SetEnabled(std::string_view name, bool on);
    void FocusAndSelect(std::string_view name);
    // A preview's pixels, or the text in their place, and its room.
    void SetPicture(std::string_view name, const RgbPicture& picture, const std::string& shownName);
    void ClearPicture(std::string_view name, const std::string& text);
    DevicePixels PictureRoom(std::string_view name) const;

    // A caption that needs more room than designed (another font, another
    // language) grows rather than being cut off.
    void GrowLabels();

private:
    void AddShortcuts(std::span<const KeyShortcut> shortcuts);

    const WindowDesign& m_design;
    QWidget* m_window;
    std::map<std::string, QWidget*, std::less<>> m_widgets;
    std::map<std::string, QAction*, std::less<>> m_actions;
};

QFont DesignFont(const FontDesign& font);

}  // namespace pixcinch

namespace pixcinch {

// A view over built controls: what a presenter asks of its window, done on
// the widgets. `close` unloads the window.
template <typename View = WindowView>
class ControlsView : public View {
public:
    ControlsView(BuiltControls& controls, std::function<void(WindowView::Closing)> close)
        : m_controls(controls), m_close(std::move(close)) {}

    void SetText(std::string_view control, const std::string& text) override {
        m_controls.SetText(control, text);
    }
    std::string Text(std::string_view control) const override { return m_controls.Text(control); }
    void SetEnabled(std::string_view control, bool enabled) override {
        m_controls.SetEnabled(control, enabled);
    }
    void FocusAndSelect(std::string_view control) override { m_controls.FocusAndSelect(control); }
    void SetPicture(std::string_view preview, const RgbPicture& picture,
                    const std::string& name) override {
        m_controls.SetPicture(preview, picture, name);
    }
    void ClearPicture(std::string_view preview, const std::string& text) override {
        m_controls.ClearPicture(preview, text);
    }
    DevicePixels PictureRoom(std::string_view preview) const override {
        return m_controls.PictureRoom(preview);
    }
    void Close(WindowView::Closing how) override { m_close(how); }

protected:
    BuiltControls& m_controls;

private:
    std::function<void(WindowView::Closing)> m_close;
};

// Closes a modal window the way its presenter says: OK accepts, anything
// else rejects.
std::function<void(WindowView::Closing)> DialogCloser(QDialog* dialog);

}  // namespace pixcinch
