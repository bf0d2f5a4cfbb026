/*
 * Tries the rich-text manual in two places and, when neither can be shown, falls back to a message
 * box, a note in the window and a download address on the clipboard. Load drives this: it takes
 * the candidates from ManualPaths in order, stops at the first one the view accepts, and asks for
 * DownloadAddress only after both have failed.
 */
#include "core/windows/dialogs/instructions_presenter.h"

#include "core/platform/app_info.h"
#include "core/platform/clipboard.h"
#include "core/platform/message_box.h"
#include "core/platform/utf8_path.h"

namespace pixcinch {

InstructionsPresenter::InstructionsPresenter(InstructionsView& view, const AppInfo& app,
                                             MessageBoxes& messages, Clipboard& clipboard)
    : m_view(view), m_app(app), m_messages(messages), m_clipboard(clipboard) {}

std::string InstructionsPresenter::ManualPath(const std::string& appPath) {
    std::string path = appPath;
    // "/" stays as it is and "/opt/app" gains a slash; an empty path gains one too, so it then
    // names the root.
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        path += '/';
    return path + "Pixcinch Instructions.rtf";
}

std::vector<std::string> InstructionsPresenter::ManualPaths(const std::string& appPath) {
    // Normalising works on the text alone: it folds any ".." without touching the disk or
    // following links.
    const std::string data = Utf8FromPath(
        PathFromUtf8(appPath + "/" + AppInfo::DataDirFromAppPath()).lexically_normal());
    return {ManualPath(data), ManualPath(appPath)};
}

std::string InstructionsPresenter::DownloadAddress() {
    return std::string("https://") + PIXCINCH_DOWNLOAD_HOST +
           "/Pixcinch/Pixcinch%20Instructions.rtf";
}

void InstructionsPresenter::Load() {
    // Every failure (missing, unreadable, not rich text) gets the same answer.
    for (const std::string& path : ManualPaths(m_app.AppPath()))
        if (m_view.LoadRichText(path).ok())
            return;
    m_messages.ShowMessage("Pixcinch Instructions.rtf file missing!", MessageCode::OkOnly,
                           AppInfo::AppTitle());
    m_view.SetText("RichTextBox1", "Please download instructions ---> url on clipboard");
    m_clipboard.ClipboardClear();
    m_clipboard.ClipboardSetText(DownloadAddress());
}

void InstructionsPresenter::ExitClicked() {
    m_view.Close(WindowView::Closing::Confirmed);
}

}  // namespace pixcinch
