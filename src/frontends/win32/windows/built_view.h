#pragma once

// What every window's view does the same way: the presenter's calls on
// texts, controls and previews, done on the built window's controls.

#include <string>
#include <string_view>

#include "core/windows/window_view.h"
#include "frontends/win32/windows/built_window.h"

namespace pixcinch::win32 {

// A view over a built window: what a presenter asks, done on its controls.
// `Window` is the window's own class where its view asks more of it.
template <typename View = WindowView, typename Window = BuiltWindow>
class BuiltView : public View {
public:
    explicit BuiltView(Window& window) : m_window(window) {}
    void SetText(std::string_view control, const std::string& text) override {
        m_window.SetText(control, text);
    }
    std::string Text(std::string_view control) const override { return m_window.Text(control); }
    void SetEnabled(std::string_view control, bool enabled) override {
        m_window.SetEnabled(control, enabled);
    }
    void FocusAndSelect(std::string_view control) override { m_window.FocusAndSelect(control); }
    void Close(WindowView::Closing) override { m_window.Close(); }
    void SetPicture(std::string_view preview, const RgbPicture& picture,
                    const std::string& name) override {
        m_window.SetPicture(preview, picture, name);
    }
    void ClearPicture(std::string_view preview, const std::string& text) override {
        m_window.ClearPicture(preview, text);
    }
    DevicePixels PictureRoom(std::string_view preview) const override {
        return m_window.PictureRoom(preview);
    }

protected:
    Window& m_window;
};

}  // namespace pixcinch::win32
