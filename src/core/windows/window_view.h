#pragma once

#include <string>
#include <string_view>

#include "core/platform/picture_pixels.h"

namespace pixcinch {

// A size in the screen's own pixels, which the editor scales a picture to.
struct DevicePixels {
    int width = 0;
    int height = 0;
};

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

    // A preview shows these pixels, copied, under the name a screen reader
    // says of it ("holiday.jpg as it is, 2560 × 1600").
    virtual void SetPicture(std::string_view preview, const RgbPicture& picture,
                            const std::string& name) = 0;
    // A preview shows `text` in place of pixels ("No preview" and why), or
    // nothing when it is empty.
    virtual void ClearPicture(std::string_view preview, const std::string& text) = 0;
    // The room a preview has for pixels, in device pixels.
    virtual DevicePixels PictureRoom(std::string_view preview) const = 0;
};

}  // namespace pixcinch
