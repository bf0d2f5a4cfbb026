#pragma once

#include <string>
#include <string_view>

namespace pixcinch {

// A window as its presenter sees it: controls by their design names, texts
// in UTF-8. A front-end implements it over the controls it built from the
// window's table.
class WindowView {
public:
    virtual ~WindowView() = default;

    // A label's or button's caption, a text box's text, a rich-text view's
    // plain text or a status line. The window's own design name sets its title.
    virtual void SetText(std::string_view control, const std::string& text) = 0;
    // What a text box holds.
    virtual std::string Text(std::string_view control) const = 0;
    virtual void SetEnabled(std::string_view control, bool enabled) = 0;
    // Puts the keyboard in a text box, its text selected for retyping.
    virtual void FocusAndSelect(std::string_view control) = 0;
    // Unloads the window; a modal window tells its opener whether it was
    // confirmed (OK) or dismissed.
    enum class Closing { Confirmed, Dismissed };
    virtual void Close(Closing how) = 0;
};

}  // namespace pixcinch
