/*
 * Declares three dialogs of one shape: a built window that owns a view and a presenter, passes
 * clicks to the presenter and lets the presenter act on the controls through the view. Closing by
 * the border or Escape is sent to the presenter method that a button also uses, so both ways out
 * run the same code.
 */
#pragma once

// The three windows the main window's menus open, each modal over it.

#include <functional>

#include "core/windows/dialogs/about_presenter.h"
#include "core/windows/dialogs/configure_presenter.h"
#include "core/windows/dialogs/instructions_presenter.h"
#include "frontends/win32/windows/built_view.h"
#include "frontends/win32/windows/built_window.h"

namespace pixcinch {
class AppInfo;
class Clipboard;
class MessageBoxes;
class ProgramLauncher;
class SettingsStore;
class SystemInfoTool;
}  // namespace pixcinch

namespace pixcinch::win32 {

// Besides clicks, this dialog forwards each edit of a text box by name. Its view adds the state of
// the check boxes to what the common view offers.
class ConfigureWindow final : public BuiltWindow {
public:
    ConfigureWindow(HWND owner, Thresholds& thresholds, SettingsStore& store,
                    MessageBoxes& messages, std::function<void()> applyPercent);

protected:
    void Command(std::string_view name) override;
    void Edited(std::string_view name) override { m_presenter.TextEdited(name); }
    // Closing by the border, or Escape, is Cancel: nothing is applied or stored.
    void CloseAsked() override { m_presenter.CancelClicked(); }

private:
    class View final : public BuiltView<ConfigureView> {
    public:
        using BuiltView::BuiltView;
        bool IsChecked(std::string_view box) const override { return m_window.IsChecked(box); }
        void SetChecked(std::string_view box, bool checked) override {
            m_window.SetChecked(box, checked);
        }
    };

    // The view has to stay declared before the presenter: members are built in this order, and the
    // presenter's constructor is given the view.
    View m_view;
    ConfigurePresenter m_presenter;
};

class InstructionsWindow final : public BuiltWindow {
public:
    InstructionsWindow(HWND owner, const AppInfo& app, MessageBoxes& messages,
                       Clipboard& clipboard);

protected:
    void Command(std::string_view name) override;
    void CloseAsked() override { m_presenter.ExitClicked(); }

private:
    class View final : public BuiltView<InstructionsView> {
    public:
        using BuiltView::BuiltView;
        // The system's rich-edit control reads the file itself (EM_STREAMIN).
        Status LoadRichText(const std::string& path) override;
    };

    // Same order as above, view first, since the presenter receives it while being built.
    View m_view;
    InstructionsPresenter m_presenter;
};

class AboutWindow final : public BuiltWindow {
public:
    AboutWindow(HWND owner, ProgramLauncher& launcher, SystemInfoTool& systemInfo,
                MessageBoxes& messages);

protected:
    void Command(std::string_view name) override;
    void CloseAsked() override { m_presenter.OkClicked(); }

private:
    // The common view is enough here, so no class of its own is derived.
    BuiltView<> m_view;
    AboutPresenter m_presenter;
};

}  // namespace pixcinch::win32
