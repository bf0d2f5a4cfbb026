// pixcinch.exe: the main window over the core, on the thread's message loop.

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
// clang-format on

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "core/windows/main/picture_input.h"
#include "frontends/win32/windows/dpi.h"
#include "frontends/win32/windows/main_window.h"
#include "platform/win32/wide_text.h"

namespace {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> ArgumentsAfterName() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> after;
    for (int i = 1; arguments != nullptr && i < count; ++i)
        after.push_back(pixcinch::win32::Narrow(arguments[i]));
    LocalFree(arguments);
    return after;
}

std::string CurrentFolder() {
    wchar_t folder[32768];
    const DWORD length = GetCurrentDirectoryW(32768, folder);
    return length > 0 && length < 32768 ? pixcinch::win32::Narrow(folder) : std::string();
}

// Help, the version and mistakes on the command line are told in a message
// box, since a windowed program has no console; nothing else is started.
std::optional<int> Answer(const pixcinch::CommandLine& command) {
    using Action = pixcinch::CommandLine::Action;
    std::string text;
    int exitCode = 0;
    switch (command.action) {
        case Action::Help:
            text = pixcinch::CommandLineHelp();
            break;
        case Action::Version:
            text = pixcinch::CommandLineVersion();
            break;
        case Action::Error:
            text = "pixcinch: " + command.error + "\nTry 'pixcinch --help'.";
            exitCode = 2;
            break;
        case Action::Run:
            return std::nullopt;
    }
    MessageBoxW(nullptr, pixcinch::win32::Widen(text).c_str(), L"Pixcinch",
                MB_OK | (exitCode ? MB_ICONERROR : MB_ICONINFORMATION));
    return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    const pixcinch::CommandLine command =
        pixcinch::ParseCommandLine(ArgumentsAfterName(), CurrentFolder(), '\\');
    if (const std::optional<int> answered = Answer(command))
        return *answered;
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
        if (command.pictures.size() == 1)
            window.OpenPicture(command.pictures.front());
        else if (command.pictures.size() > 1)
            window.OpenSeveral(command.pictures);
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
