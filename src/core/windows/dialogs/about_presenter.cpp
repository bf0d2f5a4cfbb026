/*
 * Fills the About window's texts when it loads and answers its two buttons. Load writes each text
 * through the view by control name, so the names here must match those in the window's design. The
 * buttons either close the window or look up the information program and pass it to the launcher.
 * The presenter holds only references, so the four objects given to it must outlive it.
 */
#include "core/windows/dialogs/about_presenter.h"

#include <iterator>

#include "core/platform/app_info.h"
#include "core/platform/launcher.h"
#include "core/platform/message_box.h"
#include "core/platform/system_info.h"
#include "core/windows/window_view.h"

namespace pixcinch {

AboutPresenter::AboutPresenter(WindowView& view, ProgramLauncher& launcher,
                               SystemInfoTool& systemInfo, MessageBoxes& messages)
    : m_view(view), m_launcher(launcher), m_systemInfo(systemInfo), m_messages(messages) {}

std::string AboutPresenter::NoticeText() {
    constexpr char kCarriageReturn = '\r';
    const char* const lines[] = {
        "Pixcinch is free software: you may use, copy and share it, and pass it on to friends, "
        "as long as this notice goes with it.",
        "",
        "It comes without any warranty. Keep a copy of every picture you care about before you "
        "shrink it.",
        "",
        "Suggestions and reports of problems are welcome at the address above.",
    };
    std::string notice = lines[0];
    // Starting at 1 puts a return before each later entry and none after the last: five entries
    // give four returns. An empty entry adds just its own.
    for (std::size_t i = 1; i < std::size(lines); ++i)
        notice += kCarriageReturn + std::string(lines[i]);
    return notice;
}

void AboutPresenter::Load() {
    m_view.SetText("frmAbout", "About " + AppInfo::AppTitle());
    m_view.SetText("lblDescription",
                   "This program is designed to shrink JPG pictures for emailing.");
    m_view.SetText("lblDisclaimer", "Copyright \u00A9 2026 The Pixcinch developers");
    const AppVersionNumber version = AppInfo::AppVersion();
    m_view.SetText("lblVersion", "Version " + std::to_string(version.major) + "." +
                                     std::to_string(version.minor) + "." +
                                     std::to_string(version.revision));
    m_view.SetText("lblTitle", AppInfo::AppTitle());
    m_view.SetText("lblShareware", NoticeText());
}

void AboutPresenter::OkClicked() {
    m_view.Close(WindowView::Closing::Confirmed);
}

void AboutPresenter::StartSysInfo() {
    const Result<std::string> program = m_systemInfo.FindSystemInfoProgram();
    // The lookup's value is read only once ok() holds; a failed lookup and a failed launch share
    // the message below.
    if (program.ok() && m_launcher.LaunchProgram(program.value()).ok())
        return;
    m_messages.ShowMessage("System Information Is Unavailable At This Time", MessageCode::OkOnly);
}

}  // namespace pixcinch
