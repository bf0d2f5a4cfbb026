// pixcinch.exe: the main window over the core, on the thread's message loop.

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
// clang-format on

#include <memory>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "frontends/win32/windows/dpi.h"
#include "frontends/win32/windows/main_window.h"
#include "platform/win32/wide_text.h"

namespace {

// A picture named on the command line, made a full path; empty when none.
std::string PictureOnCommandLine() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string picture;
    if (arguments != nullptr && count == 2) {
        wchar_t full[32768];
        const DWORD length = GetFullPathNameW(arguments[1], 32768, full, nullptr);
        picture = pixcinch::win32::Narrow(length > 0 && length < 32768 ? full : arguments[1]);
    }
    LocalFree(arguments);
    return picture;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    pixcinch::win32::BecomeDpiAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // The clipboard, the rich-text view and the file dialogs want OLE on this thread.
    const HRESULT ole = OleInitialize(nullptr);

    int exitCode = 0;
    {
        const std::unique_ptr<pixcinch::Platform> platform = pixcinch::CreatePlatform();
        pixcinch::Thresholds thresholds;
        pixcinch::win32::MainWindow window(*platform, thresholds);
        window.Show(show);
        if (const std::string picture = PictureOnCommandLine(); !picture.empty())
            window.OpenPicture(picture);
        MSG message;
        BOOL got;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0)
            pixcinch::win32::BuiltWindow::Dispatch(message);
        exitCode = got == 0 ? int(message.wParam) : 1;
    }
    if (SUCCEEDED(ole))
        OleUninitialize();
    return exitCode;
}
