#pragma once

// A recording view for presenter tests. It writes to the same journal as the
// service fakes, so a test reads what the user would have seen, in order:
// "SetText lblTitle Pixcinch", "Message File not saved!", "Clipboard clear".

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "core/windows/controls.h"
#include "core/windows/dialogs/configure_presenter.h"
#include "core/windows/window_view.h"
#include "fakes/fake_platform.h"

namespace pixcinch::fakes {

// A window that records what its presenter does to it. It knows the window's
// table and fails the test when the presenter names a control that is not
// there, or asks a control for something its kind cannot do.
template <typename View = WindowView>
class RecordingView : public View {
public:
    RecordingView(const WindowDesign& design, Journal& journal)
        : m_design(design), m_journal(journal) {
        for (const ControlDesign& control : design.controls) {
            if (control.kind == ControlKind::TextBox)
                texts[std::string(control.name)] = std::string(control.caption);
            enabled[std::string(control.name)] = control.enabled;
        }
    }

    std::map<std::string, std::string, std::less<>> texts;  // what each control shows
    std::map<std::string, bool, std::less<>> enabled;
    bool closed = false;
    DevicePixels pictureRoom{256, 192};  // every preview's room

    // The user types into a box: its text changes without an entry in the journal.
    void Type(std::string_view box, const std::string& text) {
        Expect(box, {ControlKind::TextBox});
        texts[std::string(box)] = text;
    }

    void SetText(std::string_view control, const std::string& text) override {
        if (control != m_design.name)
            Expect(control, {ControlKind::Label, ControlKind::Button, ControlKind::TextBox,
                             ControlKind::RichText, ControlKind::StatusText});
        texts[std::string(control)] = text;
        Record("SetText " + std::string(control) + " " + text);
    }
    std::string Text(std::string_view control) const override {
        Expect(control, {ControlKind::TextBox});
        const auto found = texts.find(control);
        return found == texts.end() ? std::string() : found->second;
    }
    void SetEnabled(std::string_view control, bool on) override {
        Expect(control, {ControlKind::Button, ControlKind::TextBox, ControlKind::MenuItem,
                         ControlKind::Slider, ControlKind::Option, ControlKind::CheckBox});
        enabled[std::string(control)] = on;
        Record(std::string(on ? "Enable " : "Disable ") + std::string(control));
    }
    void FocusAndSelect(std::string_view control) override {
        Expect(control, {ControlKind::TextBox});
        Record("Focus " + std::string(control));
    }
    void Close(WindowView::Closing how) override {
        closed = true;
        Record(how == WindowView::Closing::Confirmed ? "Close confirmed" : "Close dismissed");
    }

    // "Picture imgOriginal 64x40 holiday.jpg as it is, 2560 × 1600"
    void SetPicture(std::string_view preview, const RgbPicture& picture,
                    const std::string& name) override {
        Expect(preview, {ControlKind::Preview});
        Record("Picture " + std::string(preview) + " " + std::to_string(picture.width) + "x" +
               std::to_string(picture.height) + " " + name);
    }
    // "ClearPicture imgResult", or with the text shown in its place.
    void ClearPicture(std::string_view preview, const std::string& text) override {
        Expect(preview, {ControlKind::Preview});
        Record("ClearPicture " + std::string(preview) + (text.empty() ? "" : " " + text));
    }
    DevicePixels PictureRoom(std::string_view preview) const override {
        Expect(preview, {ControlKind::Preview});
        return pictureRoom;
    }

protected:
    void Record(std::string entry) { m_journal.push_back(std::move(entry)); }

    void Expect(std::string_view control, std::initializer_list<ControlKind> kinds) const {
        const ControlDesign* found = FindControl(m_design, control);
        if (!found) {
            ADD_FAILURE() << m_design.name << " has no control " << control;
            return;
        }
        for (ControlKind kind : kinds)
            if (found->kind == kind)
                return;
        ADD_FAILURE() << control << " in " << m_design.name << " is not of a kind that does this";
    }

    const WindowDesign& m_design;
    Journal& m_journal;
};

// The Configure window, whose check boxes record what they are set to.
class RecordingConfigureView final : public RecordingView<ConfigureView> {
public:
    using RecordingView::RecordingView;

    std::map<std::string, bool, std::less<>> checked;

    // The user clicks a check box: it turns over without an entry in the journal.
    void Click(std::string_view box) {
        Expect(box, {ControlKind::CheckBox});
        checked[std::string(box)] = !checked[std::string(box)];
    }
    bool IsChecked(std::string_view box) const override {
        Expect(box, {ControlKind::CheckBox});
        const auto found = checked.find(box);
        return found != checked.end() && found->second;
    }
    void SetChecked(std::string_view box, bool on) override {
        Expect(box, {ControlKind::CheckBox});
        checked[std::string(box)] = on;
        Record("Check " + std::string(box) + (on ? " on" : " off"));
    }
};

}  // namespace pixcinch::fakes
