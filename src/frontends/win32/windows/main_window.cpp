/*
 * Routes the main window's clicks, slider moves and dropped files to its presenter, and opens the
 * other windows. Configure, Instructions, About and Shrink Several live on the stack and run
 * modally, so they are gone when their call returns; Compare is kept in a member and stays open
 * beside the main window. Lists of pictures for Shrink Several wait in a queue that a posted
 * message empties one at a time.
 */
#include "frontends/win32/windows/main_window.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <shellapi.h>
// clang-format on

#include <vector>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "frontends/win32/windows/compare_window.h"
#include "frontends/win32/windows/dialogs.h"
#include "frontends/win32/windows/several_window.h"
#include "platform/win32/wide_text.h"

namespace pixcinch::win32 {

void MainWindow::View::SetSliderValue(int value) {
    // Set by the program, the slider reports its new value as a move would.
    const int before = m_window.SliderValue("Slider1");
    m_window.SetSliderValue("Slider1", value);
    // Read back from the control instead of relying on `value`, so the presenter hears what the
    // slider really shows. BuiltWindow sets it without a SliderMoved call, hence the explicit
    // report; setting 40 over 40 reports nothing.
    const int after = m_window.SliderValue("Slider1");
    if (after != before)
        m_window.m_presenter.SliderChanged(after);
}

void MainWindow::View::AskForAttention() {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = m_window.hwnd();
    // Flashes caption and taskbar button until the window comes to the foreground.
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}

MainWindow::MainWindow(Platform& platform, Thresholds& thresholds)
    : BuiltWindow(MainWindowDesign(), nullptr),
      m_platform(platform),
      m_thresholds(thresholds),
      m_view(*this),
      m_presenter(m_view, platform, thresholds) {
    DragAcceptFiles(hwnd(), TRUE);
    m_presenter.Load();
}

// Defined here, where CompareWindow is a complete type, as destroying the window held in m_compare
// requires.
MainWindow::~MainWindow() = default;

void MainWindow::OpenPicture(const std::string& path) {
    m_presenter.OpenPicture(path);
}

// The quit message ends the thread's message loop, and with it the program, once the presenter has
// been told.
void MainWindow::Destroyed() {
    m_presenter.Closed();
    PostQuitMessage(0);
}

void MainWindow::Command(std::string_view name) {
    if (name == "cmdSelectFile")
        m_presenter.SelectFileClicked();
    else if (name == "cmdResize")
        m_presenter.ResizeClicked();
    else if (name == "cmdSaveAs" || name == "mnuFileSaveAs")
        m_presenter.SaveAsClicked();
    else if (name == "mnuFileSendMail")
        m_presenter.SendMailClicked();
    else if (name == "mnuFileShrinkSeveral")
        m_presenter.ShrinkSeveralClicked();
    else if (name == "mnuFileExit")
        m_presenter.ExitClicked();
    else if (name == "mnuEditCopy")
        m_presenter.CopyClicked();
    else if (name == "mnuEditPaste")
        m_presenter.PasteClicked();
    else if (name == "mnuConfigureSizes")
        ConfigureSizesClicked();
    else if (name == "mnuViewCompare")
        m_presenter.CompareClicked();
    else if (name == "mnuHelpInstructions")
        HelpInstructionsClicked();
    else if (name == "mnuHelpAbout")
        HelpAboutClicked();
}

// The name is ignored: whatever slider reports is taken as the window's one size slider.
void MainWindow::SliderMoved(std::string_view, int value) {
    m_presenter.SliderChanged(value);
}

namespace {

// Opens the Shrink Several Pictures window once the current message is done.
constexpr UINT kOpenSeveral = WM_APP + 23;

}  // namespace

void MainWindow::OpenSeveral(const std::vector<std::string>& pictures) {
    // Not from within a drop: the application dropping waits for it to end.
    m_severalWaiting.push_back(pictures);
    PostMessageW(hwnd(), kOpenSeveral, 0, 0);
}

bool MainWindow::Handle(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message == kOpenSeveral) {
        if (!m_severalWaiting.empty()) {
            const std::vector<std::string> pictures = std::move(m_severalWaiting.front());
            // Taken off the queue before the modal window runs: messages are still delivered while
            // it is open, and another kOpenSeveral must not find the same list again.
            m_severalWaiting.erase(m_severalWaiting.begin());
            SeveralWindow frmSeveral(hwnd(), m_platform, m_thresholds, pictures);
            frmSeveral.RunModal();
        }
        result = 0;
        return true;
    }
    if (message != WM_DROPFILES)
        return false;
    Dropped(wParam);
    result = 0;
    return true;
}

// Copies the names out of the drop, releases it, and only then calls the presenter.
void MainWindow::Dropped(WPARAM dropped) {
    const auto drop = reinterpret_cast<HDROP>(dropped);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<DroppedItem> items;
    for (UINT i = 0; i < count; ++i) {
        // The first call gives the length without the terminator, the second needs room for it: a
        // name of 8 characters gets a buffer of 9, and the resize cuts it back to 8.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), UINT(name.size())));
        items.push_back({true, Narrow(name)});
    }
    // Frees the drop's memory, so the handle must not be used beyond this point.
    DragFinish(drop);
    m_presenter.Dropped(items);
}

// --- Other windows ------------------------------------------------------------------

void MainWindow::OpenCompare() {
    if (!m_compare || !m_compare->IsOpen()) {
        // Destroys the closed window's object first; the assignment alone would build the new
        // window while the old object still existed.
        m_compare.reset();
        m_compare = std::make_unique<CompareWindow>(
            hwnd(), m_platform.viewer(),
            [this](ResultFollower* follower) { m_presenter.FollowedBy(follower); });
        m_compare->Show();
    }
    SetForegroundWindow(m_compare->hwnd());
    // The area handles the viewing keys itself, so they work only while it has the focus.
    SetFocus(m_compare->control("picCompare"));
}

void MainWindow::ConfigureSizesClicked() {
    ConfigureWindow frmConfigure(hwnd(), m_thresholds, m_platform.settings(), m_platform.messages(),
                                 [this] { m_presenter.PercentApplied(); });
    frmConfigure.RunModal();
    // Reached however the dialog was closed, by OK, Cancel or the border.
    m_presenter.ConfigureClosed();
}

void MainWindow::HelpInstructionsClicked() {
    InstructionsWindow frmInstructions(hwnd(), m_platform.appInfo(), m_platform.messages(),
                                       m_platform.clipboard());
    frmInstructions.RunModal();
}

void MainWindow::HelpAboutClicked() {
    AboutWindow frmAbout(hwnd(), m_platform.launcher(), m_platform.systemInfo(),
                         m_platform.messages());
    frmAbout.RunModal();
}

}  // namespace pixcinch::win32
