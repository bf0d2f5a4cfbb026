/*
 * Connects three dialogs to their presenters: button names from the base window become presenter
 * calls, and each constructor ends by letting the presenter load its contents. The instructions
 * dialog also streams a rich-text file into its control, reporting failure as a Status instead of
 * showing a message itself.
 */
#include "frontends/win32/windows/dialogs.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <richedit.h>
// clang-format on

#include <cstring>

#include "platform/win32/wide_text.h"

namespace pixcinch::win32 {

// --- Configure ---------------------------------------------------------------------------

ConfigureWindow::ConfigureWindow(HWND owner, Thresholds& thresholds, SettingsStore& store,
                                 MessageBoxes& messages, std::function<void()> applyPercent)
    : BuiltWindow(ConfigureWindowDesign(), owner),
      m_view(*this),
      m_presenter(m_view, thresholds, store, messages, std::move(applyPercent)) {
    // Runs last, when the controls, the view and the presenter all exist, because loading fills
    // the controls through the view.
    m_presenter.Load();
}

void ConfigureWindow::Command(std::string_view name) {
    if (name == "cmdOkay")
        m_presenter.OkClicked();
    else if (name == "cmdDefaultValues")
        m_presenter.DefaultValuesClicked();
    else if (name == "cmdCancel")
        m_presenter.CancelClicked();
    else if (name == "chkKeepLocation" || name == "chkRemoveAll")
        m_presenter.DetailsToggled();
}

// --- Instructions ----------------------------------------------------------------------------

namespace {

// What the stream callback finds behind its cookie.
struct Stream {
    HANDLE file;
};

// The rich-edit control calls this repeatedly until it reports zero bytes, which is how the end of
// the file ends the stream. A nonzero return stops the reading and comes back to the caller in
// dwError.
DWORD CALLBACK ReadChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
    DWORD read = 0;
    const BOOL ok =
        ReadFile(reinterpret_cast<Stream*>(cookie)->file, buffer, DWORD(wanted), &read, nullptr);
    *got = LONG(read);
    return ok ? 0 : 1;
}

}  // namespace

// Checks the file's first five bytes, then streams all of it into the control. Each way out after
// a successful open closes the handle.
Status InstructionsWindow::View::LoadRichText(const std::string& path) {
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Status::Failure("\"" + path + "\" cannot be read: " + LastErrorMessage());
    // Only a rich-text document is shown: the control would take anything
    // else as plain text.
    char start[5] = {};
    DWORD read = 0;
    // A file shorter than five bytes fails here too, since the count read must match.
    const bool rich = ReadFile(file, start, sizeof start, &read, nullptr) && read == sizeof start &&
                      std::memcmp(start, "{\\rtf", 5) == 0;
    // The check has moved the file position by up to five bytes; without going back, the control
    // would miss the opening of the document and not see rich text.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (!rich) {
        CloseHandle(file);
        return Status::Failure("\"" + path + "\" is not a rich-text document");
    }
    const HWND view = m_window.control("RichTextBox1");
    Stream stream{file};
    EDITSTREAM edit{};
    // A pointer to a local is enough, as SendMessageW returns only when the streaming is over.
    edit.dwCookie = reinterpret_cast<DWORD_PTR>(&stream);
    edit.pfnCallback = &ReadChunk;
    SendMessageW(view, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&edit));
    CloseHandle(file);
    if (edit.dwError != 0) {
        // Removes whatever part was taken in before the failure, so no half document stays on
        // show.
        SetWindowTextW(view, L"");
        return Status::Failure("\"" + path + "\" could not be read as rich text");
    }
    // The reader starts at the top.
    SendMessageW(view, EM_SETSEL, 0, 0);
    SendMessageW(view, EM_SCROLLCARET, 0, 0);
    return Status::Ok();
}

InstructionsWindow::InstructionsWindow(HWND owner, const AppInfo& app, MessageBoxes& messages,
                                       Clipboard& clipboard)
    : BuiltWindow(InstructionsWindowDesign(), owner),
      m_view(*this),
      m_presenter(m_view, app, messages, clipboard) {
    m_presenter.Load();
}

void InstructionsWindow::Command(std::string_view name) {
    if (name == "cmdExit")
        m_presenter.ExitClicked();
}

// --- About ---------------------------------------------------------------------------------

AboutWindow::AboutWindow(HWND owner, ProgramLauncher& launcher, SystemInfoTool& systemInfo,
                         MessageBoxes& messages)
    : BuiltWindow(AboutWindowDesign(), owner),
      m_view(*this),
      m_presenter(m_view, launcher, systemInfo, messages) {
    m_presenter.Load();
}

void AboutWindow::Command(std::string_view name) {
    if (name == "cmdOK")
        m_presenter.OkClicked();
    else if (name == "cmdSysInfo")
        m_presenter.SysInfoClicked();
}

}  // namespace pixcinch::win32
