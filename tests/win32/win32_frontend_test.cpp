// The Windows front-end against the real Windows API (under Wine in the
// build): the pieces it converts with, the window thread's queue and timers,
// and windows built from the tables with their events reaching the presenters.

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <commdlg.h>
#include <mapi.h>
#include <richedit.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "fakes/fake_background.h"
#include "fakes/journal.h"
#include "frontends/win32/platform/event_queue.h"
#include "frontends/win32/platform/thread_background.h"
#include "frontends/win32/platform/win32_services.h"
#include "frontends/win32/windows/dialogs.h"
#include "frontends/win32/windows/dpi.h"
#include "frontends/win32/windows/main_window.h"
#include "frontends/win32/windows/round_circle.h"
#include "frontends/win32/windows/several_window.h"
#include "native/temp_folder.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
#include "support/measure_in_process.h"
#include "support/strings.h"

namespace pixcinch::win32 {
namespace {

using namespace std::chrono_literals;
using pixcinch::testing::TempFolder;

// Runs the thread's messages for a while, as the program's loop would.
void Pump(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    MSG message;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            BuiltWindow::Dispatch(message);
        Sleep(5);
    }
}

TEST(DialogFilterTest, PairsBecomeNulSeparatedWithAClosingNul) {
    using namespace std::string_literals;
    EXPECT_EQ(DialogFilter("jpg files (*.jpg)|*.jpg"), L"jpg files (*.jpg)\0*.jpg\0\0"s);
    EXPECT_EQ(DialogFilter("a|*.a|b (*.b; *.c)|*.b;*.c"), L"a\0*.a\0b (*.b; *.c)\0*.b;*.c\0\0"s);
    EXPECT_EQ(DialogFilter(""), L"");
}

TEST(ParsePredictionTest, ReadsTheEditorsAnswer) {
    const Result<PredictedRun> run = ParsePrediction("960 640 31441\r\n");
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->width, 960);
    EXPECT_EQ(run->height, 640);
    EXPECT_EQ(run->bytes, 31441);

    const Result<PredictedRun> refused = ParsePrediction("error: the picture is damaged\n");
    EXPECT_EQ(refused.reason(), "the picture is damaged");

    for (const char* answer : {"", "960 640", "960 640 1 2", "wide 640 1", "960 640 1x"})
        EXPECT_EQ(ParsePrediction(answer).reason(), "the image editor gave no usable answer")
            << answer;
}

// Presses a button of the first window called `title` once it shows.
std::thread Press(const wchar_t* title, int button) {
    return std::thread([title, button] {
        for (int i = 0; i < 2000; ++i) {
            if (const HWND box = FindWindowW(nullptr, title)) {
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                return;
            }
            Sleep(10);
        }
    });
}

TEST(MessageBoxTest, TheClassicCodesAndAnswersPassStraightThrough) {
    Win32MessageBoxes boxes;
    struct Case {
        int code;
        const char* title;
        const wchar_t* shownTitle;
        int pressed;
    };
    const Case cases[] = {
        {MessageCode::YesNo | MessageCode::Critical, "Overwrite original", L"Overwrite original",
         IDYES},
        {MessageCode::YesNo | MessageCode::Critical, "Overwrite original", L"Overwrite original",
         IDNO},
        {MessageCode::OkOnly, "", L"Pixcinch", IDOK},  // no title: the application's
    };
    for (const Case& c : cases) {
        std::thread press = Press(c.shownTitle, c.pressed);
        EXPECT_EQ(boxes.ShowMessage("Overwrite existing file?", c.code, c.title), c.pressed)
            << c.title;
        press.join();
    }
    EXPECT_EQ(IDYES, MessageAnswer::Yes);
    EXPECT_EQ(IDNO, MessageAnswer::No);
}

// A prediction reaches the editor with every letter of its paths, whatever
// the system's code page: the picture's name and the scratch folder's.
TEST(PredictionTest, PathsInAnyLettersReachTheEditor) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    TempFolder temp;
    const std::string folder = temp / "t\u00ebmp \u5199\u771f";
    std::filesystem::create_directory(pixcinch::testing::PathOf(folder));
    const std::string picture = folder + "\\caf\u00e9 \u5199\u771f.jpg";
    std::filesystem::copy_file(
        pixcinch::testing::PathOf(std::string(photos) + "/canon-1920x1280-q98.jpg"),
        pixcinch::testing::PathOf(picture));

    EventQueue queue;
    Win32EditorLauncher launcher(queue, {AppPath() + "\\pixcinch-editor.exe"});
    std::optional<Result<PredictedRun>> answer;
    const std::unique_ptr<PredictionJob> job = launcher.StartPrediction(
        picture, 25, folder, [&](const Result<PredictedRun>& run) { answer = run; });
    for (int i = 0; i < 600 && !answer; ++i)
        Pump(100ms);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok()) << answer->reason();
    EXPECT_EQ(answer->value().width, 480);
    EXPECT_EQ(answer->value().height, 320);
}

TEST(EventQueueTest, WorkPostedFromAnotherThreadRunsOnTheWindowThread) {
    EventQueue queue;
    const DWORD windowThread = GetCurrentThreadId();
    std::vector<DWORD> ranOn;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i)
            queue.Post([&] { ranOn.push_back(GetCurrentThreadId()); });
    });
    other.join();
    EXPECT_TRUE(ranOn.empty()) << "posted work runs from the message loop only";
    Pump(100ms);
    EXPECT_EQ(ranOn, std::vector<DWORD>(3, windowThread));
}

TEST(EventQueueTest, TimersFireOnceAndNeverWhenDisarmedOrDropped) {
    EventQueue queue;
    int fired = 0, disarmedFired = 0, droppedFired = 0;
    const std::unique_ptr<OneShotTimer> once = queue.CreateTimer();
    once->SetHandler([&] { ++fired; });
    const std::unique_ptr<OneShotTimer> disarmed = queue.CreateTimer();
    disarmed->SetHandler([&] { ++disarmedFired; });
    std::unique_ptr<OneShotTimer> dropped = queue.CreateTimer();
    dropped->SetHandler([&] { ++droppedFired; });

    once->Arm(20);
    disarmed->Arm(20);
    dropped->Arm(20);
    disarmed->Disarm();
    dropped.reset();
    EXPECT_TRUE(once->IsArmed());
    Pump(250ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(once->IsArmed());
    EXPECT_EQ(disarmedFired, 0);
    EXPECT_EQ(droppedFired, 0);

    once->Arm(20);  // armed again, it fires again
    Pump(250ms);
    EXPECT_EQ(fired, 2);
}

TEST(ThreadBackgroundTest, AnswersComeOnTheWindowThreadAndNeverForADroppedTask) {
    EventQueue queue;
    const DWORD windowThread = GetCurrentThreadId();
    auto background = std::make_unique<ThreadBackground>(queue);
    DWORD workedOn = 0, answeredOn = 0;
    bool droppedAnswered = false;
    std::atomic<bool> droppedWorked = false;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    std::unique_ptr<BackgroundTask> kept = background->Run(
        [&] { workedOn = GetCurrentThreadId(); }, [&] { answeredOn = GetCurrentThreadId(); });
    std::unique_ptr<BackgroundTask> dropped = background->Run(
        [&] {
            WaitForSingleObject(release, INFINITE);
            droppedWorked = true;
        },
        [&] { droppedAnswered = true; });
    Pump(200ms);
    EXPECT_NE(workedOn, 0u);
    EXPECT_NE(workedOn, windowThread);
    EXPECT_EQ(answeredOn, windowThread);

    // Dropped while its work runs: the work ends, the answer never comes.
    dropped.reset();
    SetEvent(release);
    Pump(200ms);
    EXPECT_TRUE(droppedWorked);
    EXPECT_FALSE(droppedAnswered);

    // Destroying the background waits for work still running.
    ResetEvent(release);
    std::atomic<bool> lateWorked = false;
    const std::unique_ptr<BackgroundTask> late = background->Run(
        [&] {
            Sleep(100);
            lateWorked = true;
        },
        [] {});
    background.reset();
    EXPECT_TRUE(lateWorked);
    CloseHandle(release);
}

TEST(RecycleBinTest, ACopyGoesToTheBinAndThePictureStaysWhole) {
    // The test's environment points Wine's Recycle Bin into the build tree.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data == nullptr)
        GTEST_SKIP() << "XDG_DATA_HOME names no Recycle Bin for the test";
    const std::filesystem::path bin =
        pixcinch::testing::PathOf(std::string("Z:") + data + "/Trash");
    std::filesystem::remove_all(bin);  // what earlier runs left
    TempFolder folder;
    const std::string picture = folder / "Holiday 写真.jpg";
    const std::string content = "not a picture, but bytes to keep";
    pixcinch::testing::WriteBytes(picture, content);

    RecycleBin recycleBin;
    const Result<std::string> kept = recycleBin.KeepInTrash(picture);
    ASSERT_TRUE(kept.ok()) << kept.reason();
    EXPECT_EQ(recycleBin.Describe(*kept),
              "the Recycle Bin as \"Holiday 写真 (replaced).jpg\"; restored, it comes back beside "
              "the new one.");
    EXPECT_EQ(pixcinch::testing::ReadBytes(picture), content);
    // Nothing is left beside the picture: only the picture itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // The bin keeps it under the picture's name with " (replaced)" added,
    // from the picture's own folder: restored, it lands beside the picture.
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(bin / "files")) {
        if (pixcinch::testing::Utf8(entry.path().filename()) == "Holiday 写真 (replaced).jpg") {
            ++found;
            EXPECT_EQ(pixcinch::testing::ReadBytes(pixcinch::testing::Utf8(entry.path())), content);
        }
    }
    EXPECT_EQ(found, 1);
    std::filesystem::remove_all(bin);
}

TEST(MapiMailTest, ResultCodesBecomeReasonsInTheUsersWords) {
    struct Case {
        unsigned long code;
        const char* reason;
    };
    const Case cases[] = {
        {SUCCESS_SUCCESS, ""},
        {MAPI_USER_ABORT, ""},  // the user closed the message: nothing to tell
        {MAPI_E_NOT_SUPPORTED, "no mail program is set up"},
        {MAPI_E_LOGIN_FAILURE, "the mail program could not log on to your mail account"},
        {MAPI_E_ATTACHMENT_NOT_FOUND, "the picture was not found"},
        {MAPI_E_ATTACHMENT_OPEN_FAILURE, "the mail program could not open the picture"},
        {MAPI_E_FAILURE, "the mail program failed (MAPI error 2)"},
        {MAPI_E_TOO_MANY_FILES, "the mail program failed (MAPI error 9)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapiFailure(c.code), c.reason) << c.code;
}

TEST(MapiMailTest, TheAnsiCodePageTakesOnlyNamesItHoldsExactly) {
    EXPECT_EQ(ToAnsiCodePage(L"C:\\Pictures\\Holiday 1.jpg"), "C:\\Pictures\\Holiday 1.jpg");
    EXPECT_EQ(ToAnsiCodePage(L""), "");
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "the system's code page holds every character";
    // No code page of Windows has these; a look-alike would name another file.
    EXPECT_EQ(ToAnsiCodePage(L"C:\\Pictures\\\U0001F600.jpg"), std::nullopt);
    EXPECT_EQ(ToAnsiCodePage(L"C:\\\u0100\u4e2d\u05d0\u0416.jpg"), std::nullopt);
}

// A fresh prefix has Wine's own mail provider, which hands a mailto: address
// to the desktop's mail or web program, named in the prefix's registry; the
// test names a stub there that only writes down what it was given. Whatever
// the provider does, the call must end and its outcome reach the window
// thread.
TEST(MapiMailTest, ACallReachesTheProviderOrSaysWhyOnTheWindowThread) {
    const char* stub = std::getenv("PIXCINCH_DESKTOP_STUB");
    const char* log = std::getenv("PIXCINCH_DESKTOP_STUB_LOG");
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (stub == nullptr || log == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr)
        GTEST_SKIP() << "only under Wine, with a stub in place of the desktop's programs";
    const std::wstring program = Widen(stub);
    for (const wchar_t* value : {L"Mailers", L"Browsers"})
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", value, REG_SZ,
                                  program.c_str(), DWORD((program.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    const std::filesystem::path written = pixcinch::testing::PathOf(std::string("Z:") + log);
    std::filesystem::remove(written);

    TempFolder folder;
    const std::string picture = folder / "Holiday 1.jpg";
    pixcinch::testing::WriteBytes(picture, "bytes of a picture");
    EventQueue queue;
    const DWORD windowThread = GetCurrentThreadId();
    bool settled = false;
    DWORD settledOn = 0;
    std::string reason;
    MapiMail mail(queue, [&] {
        settled = true;
        settledOn = GetCurrentThreadId();
    });
    mail.ComposeWithAttachment(picture, [&](const std::string& why) { reason = why; });
    EXPECT_FALSE(settled) << "the answer comes through the queue, never from inside the call";
    for (int i = 0; i < 600 && !settled; ++i)
        Pump(100ms);
    ASSERT_TRUE(settled) << "no answer within a minute";
    EXPECT_EQ(settledOn, windowThread);
    if (!reason.empty()) {
        // No provider: a reason the user can read, never a silent end.
        EXPECT_EQ(reason.find("MAPI error"), std::string::npos) << reason;
        return;
    }
    // The provider starts the desktop's program on its own, a moment after the call.
    for (int i = 0; i < 300 && !std::filesystem::exists(written); ++i)
        Sleep(100);
    Sleep(200);
    const std::string arguments = pixcinch::testing::ReadBytes(pixcinch::testing::Utf8(written));
    EXPECT_NE(arguments.find("mailto:"), std::string::npos) << arguments;
    // Wine's own provider drops attachments; one that passes it names the picture.
    if (arguments.find("--attach") != std::string::npos) {
        EXPECT_NE(arguments.find("Holiday 1.jpg"), std::string::npos) << arguments;
    }
}

std::string Photo(const char* name) {
    const char* folder = std::getenv("PIXCINCH_PHOTOS");
    return std::string(folder ? folder : ".") + "\\" + name;
}

std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The services of a platform, faked but for the file system, which is real.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        platform.env.workDirectory = work / "";
        platform.editors.measure = test::MeasureInProcess;
    }
    TempFolder work;
    Win32FileSystem files;
    fakes::Journal journal;
    fakes::FakePlatform platform{files, &journal};
    Thresholds thresholds;
};

TEST_F(MainWindowTest, TheTableBecomesControlsMenusAndASliderTickedEveryFive) {
    MainWindow window(platform, thresholds);
    for (const ControlDesign& row : MainWindowDesign().controls) {
        if (row.kind != ControlKind::Menu && row.kind != ControlKind::MenuItem) {
            EXPECT_NE(window.control(row.name), nullptr) << row.name;
        }
    }
    EXPECT_EQ(WindowText(window.hwnd()), L"Pixcinch");
    EXPECT_EQ(WindowText(window.control("cmdSelectFile")), L"&Select File");
    EXPECT_FALSE(IsWindowEnabled(window.control("cmdResize")));

    const HWND slider = window.control("Slider1");
    EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 5);
    EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 95);
    EXPECT_EQ(SendMessageW(slider, TBM_GETLINESIZE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPAGESIZE, 0, 0), 5);
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 19);  // 5, 10, ... 95
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(WindowText(window.control("lblSliderValue")), L"50%");

    const HMENU menu = GetMenu(window.hwnd());
    const std::wstring captions[] = {L"&File", L"&Configue", L"&Help"};
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    for (int i = 0; i < 3; ++i) {
        wchar_t caption[64] = {};
        GetMenuStringW(menu, UINT(i), caption, 64, MF_BYPOSITION);
        EXPECT_EQ(caption, captions[i]);
    }
    // Save As waits for a picture; Exit does not. Each shows its key.
    const HMENU file = GetSubMenu(menu, 0);
    EXPECT_TRUE(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(file, GetMenuItemCount(file) - 1, MF_BYPOSITION) & MF_GRAYED);
    wchar_t item[64] = {};
    GetMenuStringW(file, 0, item, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(item), L"Save &As\tCtrl+S");
    GetMenuStringW(file, UINT(GetMenuItemCount(file) - 1), item, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(item), L"E&xit\tCtrl+Q");
}

// Ctrl+O is Select File and Ctrl+Q is Exit, wherever the focus is; a key
// without Ctrl is typed as usual.
TEST_F(MainWindowTest, ShortcutKeysReachTheirCommands) {
    MainWindow window(platform, thresholds);
    window.Show(SW_HIDE);
    const HWND main = window.hwnd();
    BYTE keys[256] = {};
    auto press = [&](HWND to, UINT key, bool control) {
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG message{to, WM_KEYDOWN, key, 0, 0, {}};
        BuiltWindow::Dispatch(message);
    };
    press(window.control("Slider1"), 'O', false);
    EXPECT_TRUE(platform.dialog.shown.empty());
    platform.dialog.answers.push_back(std::nullopt);
    press(window.control("Slider1"), 'O', true);
    EXPECT_EQ(platform.dialog.shown.size(), 1u);
    press(main, 'Q', true);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_FALSE(IsWindow(main));
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

SIZE SizeOf(HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    return SIZE{box.right - box.left, box.bottom - box.top};
}

LONG FontHeight(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font.lfHeight;
}

// The prediction's small circles sit on the line of the number beside them.
TEST_F(MainWindowTest, SmallCirclesSitOnTheirNumbersLine) {
    MainWindow window(platform, thresholds);
    for (const auto& [label, circle] : {std::pair{"lblPredictWidth", "ShapePredictWidth"},
                                        std::pair{"lblPredictHeight", "ShapePredictHeight"},
                                        std::pair{"lblPredictFileSize", "ShapePredictFileSize"}}) {
        RECT text{}, shape{};
        GetWindowRect(window.control(label), &text);
        GetWindowRect(window.control(circle), &shape);
        const HDC dc = GetDC(window.control(label));
        const HGDIOBJ old = SelectObject(
            dc, reinterpret_cast<HFONT>(SendMessageW(window.control(label), WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window.control(label), dc);
        const int line = text.top + metrics.tmHeight / 2;
        EXPECT_LE(std::abs((shape.top + shape.bottom) / 2 - line), 1) << circle;
    }
}

TEST_F(MainWindowTest, TwipsBecomePixelsAtTheWindowsDpiAndAgainWhenItChanges) {
    MainWindow window(platform, thresholds);
    window.Show(SW_HIDE);
    const unsigned dpi = DpiOf(window.hwnd());
    const HWND button = window.control("cmdSelectFile");  // 1815 by 495 twips, 8 points
    const HWND circle = window.control("Shape4");         // 375 by 375 twips
    EXPECT_EQ(SizeOf(button).cx, MulDiv(1815, int(dpi), 1440));
    EXPECT_EQ(SizeOf(button).cy, MulDiv(495, int(dpi), 1440));
    EXPECT_EQ(SizeOf(circle).cx, MulDiv(375, int(dpi), 1440));
    EXPECT_EQ(FontHeight(button), -MulDiv(800, int(dpi), 7200));

    // Moved to a monitor of twice the density: the system suggests a window
    // twice the size, and every control and font follows.
    RECT outer{};
    GetWindowRect(window.hwnd(), &outer);
    RECT suggested{outer.left, outer.top, outer.left + 2 * (outer.right - outer.left),
                   outer.top + 2 * (outer.bottom - outer.top)};
    SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(SizeOf(button).cx, MulDiv(1815, int(2 * dpi), 1440));
    EXPECT_EQ(SizeOf(button).cy, MulDiv(495, int(2 * dpi), 1440));
    EXPECT_EQ(SizeOf(circle).cx, MulDiv(375, int(2 * dpi), 1440));
    EXPECT_EQ(FontHeight(button), -MulDiv(800, int(2 * dpi), 7200));
}

// Where a control shows in the main window's client area.
RECT InClient(HWND main, HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&box), 2);
    return box;
}

bool Inside(const RECT& box, const RECT& area) {
    return box.left >= area.left && box.top >= area.top && box.right <= area.right &&
           box.bottom <= area.bottom;
}

// Every control of the table that was laid out in the window.
std::vector<HWND> PlacedControls(const MainWindow& window) {
    std::vector<HWND> placed;
    for (const ControlDesign& row : MainWindowDesign().controls)
        if (row.kind != ControlKind::Menu && row.kind != ControlKind::MenuItem &&
            row.kind != ControlKind::StatusText)
            placed.push_back(window.control(row.name));
    return placed;
}

// The controls each brought whole into sight above the status line, at some
// position of the window's scroll bars, stepped through line by line.
std::set<HWND> ControlsSeenWhileScrolling(const MainWindow& window, HWND status) {
    const HWND main = window.hwnd();
    std::set<HWND> seen;
    const auto step = [&](UINT message, int bar) {
        const int before = GetScrollPos(main, bar);
        SendMessageW(main, message, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        return GetScrollPos(main, bar) != before;
    };
    SendMessageW(main, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    do {
        SendMessageW(main, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
        do {
            RECT visible{};
            GetClientRect(main, &visible);
            visible.bottom = InClient(main, status).top;
            for (const HWND control : PlacedControls(window))
                if (Inside(InClient(main, control), visible))
                    seen.insert(control);
        } while (step(WM_HSCROLL, SB_HORZ));
    } while (step(WM_VSCROLL, SB_VERT));
    return seen;
}

// On a screen too small for the layout at its scaling, the window keeps to
// the work area and scrolls: the status line stays in sight and every control
// can be brought whole into view above it. Where the layout fits, nothing
// scrolls. (ctest runs this on a 1366 x 768 screen too.)
TEST_F(MainWindowTest, AScreenTooSmallForTheLayoutScrollsIt) {
    const bool small = GetSystemMetrics(SM_CYSCREEN) <= 768;
    for (const int percent : {100, 150, 200}) {
        SCOPED_TRACE(percent);
        MainWindow window(platform, thresholds);
        const HWND main = window.hwnd();
        const unsigned dpi = unsigned(MulDiv(96, percent, 100));
        RECT outer{};
        GetWindowRect(main, &outer);
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&outer));
        window.Show(SW_SHOWNOACTIVATE);

        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
        GetWindowRect(main, &outer);
        EXPECT_TRUE(Inside(outer, monitor.rcWork));
        const bool scrolls = GetWindowLongPtrW(main, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL);
        if (percent == 100) {
            EXPECT_FALSE(scrolls);
        }
        if (small && percent == 200) {
            EXPECT_TRUE(scrolls);
        }

        const RECT designed = InClient(main, window.control("cmdSelectFile"));
        // The status line spans the bottom of the client area, whatever is scrolled.
        const HWND status = window.control("lblProgress");
        RECT client{};
        GetClientRect(main, &client);
        const std::set<HWND> seen = ControlsSeenWhileScrolling(window, status);
        const RECT line = InClient(main, status);
        EXPECT_EQ(line.bottom, client.bottom);
        EXPECT_GT(line.bottom - line.top, 0);
        for (const HWND control : PlacedControls(window))
            EXPECT_TRUE(seen.count(control)) << GetDlgCtrlID(control);
        // Scrolled back, the layout is where it was designed.
        SendMessageW(main, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
        SendMessageW(main, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
        const RECT back = InClient(main, window.control("cmdSelectFile"));
        EXPECT_EQ(back.left, designed.left);
        EXPECT_EQ(back.top, designed.top);
    }
}

TEST_F(MainWindowTest, ClicksSliderMovesAndMenuCommandsReachThePresenter) {
    MainWindow window(platform, thresholds);
    window.Show(SW_HIDE);
    platform.dialog.answers.push_back(Photo("canon-1920x1280-q98.jpg"));

    SendMessageW(window.control("cmdSelectFile"), BM_CLICK, 0, 0);
    platform.work.FinishAll();
    EXPECT_EQ(WindowText(window.control("lblWidth")), L"1920");
    EXPECT_EQ(WindowText(window.control("lblHeight")), L"1280");
    EXPECT_EQ(WindowText(window.control("lblFileSize")), L"695070");
    // A circle's colour in words, for screen readers.
    EXPECT_EQ(WindowText(window.control("Shape4")).rfind(L"Original width: red", 0), 0u)
        << WindowText(window.control("Shape4"));
    EXPECT_EQ(platform.editors.started.size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(window.control("cmdResize")));
    EXPECT_FALSE(GetMenuState(GetSubMenu(GetMenu(window.hwnd()), 0), 0, MF_BYPOSITION) & MF_GRAYED);

    // The user drags the slider: the label follows.
    const HWND slider = window.control("Slider1");
    SendMessageW(slider, TBM_SETPOS, TRUE, 30);
    SendMessageW(window.hwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 30),
                 reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(WindowText(window.control("lblSliderValue")), L"30%");

    // File > Exit unloads the window, which ends the program's loop.
    const HWND main = window.hwnd();
    const UINT exitId = GetMenuItemID(GetSubMenu(GetMenu(main), 0),
                                      GetMenuItemCount(GetSubMenu(GetMenu(main), 0)) - 1);
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(exitId, 0), 0);
    EXPECT_FALSE(IsWindow(main));
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The manual looks in the system's rich-text view as in any reader: the
// title centred, the headings bold, the text after them plain and on the left.
// Paragraph settings made inside a group must not carry over to the next
// paragraph there.
TEST(InstructionsWindowTest, TheManualKeepsItsLookInTheSystemsView) {
    fakes::FakeAppInfo app;
    app.path = PIXCINCH_RESOURCES;
    fakes::FakeMessageBoxes messages;
    fakes::FakeClipboard clipboard;
    InstructionsWindow window(nullptr, app, messages, clipboard);
    EXPECT_TRUE(messages.shown.empty());
    const HWND view = window.control("RichTextBox1");
    struct Look {
        WORD alignment;
        bool bold;
    };
    auto lookOf = [view](const wchar_t* text) {
        FINDTEXTEXW find{};
        find.chrg = {0, -1};
        find.lpstrText = text;
        const LONG at = LONG(SendMessageW(view, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE,
                                          reinterpret_cast<LPARAM>(&find)));
        EXPECT_GE(at, 0) << Narrow(text);
        SendMessageW(view, EM_SETSEL, at, at + 1);
        PARAFORMAT2 paragraph{};
        paragraph.cbSize = sizeof paragraph;
        SendMessageW(view, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
        CHARFORMAT2W letters{};
        letters.cbSize = sizeof letters;
        SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&letters));
        return Look{paragraph.wAlignment, (letters.dwEffects & CFE_BOLD) != 0};
    };
    const Look title = lookOf(L"Pixcinch Instructions");
    EXPECT_EQ(title.alignment, PFA_CENTER);
    EXPECT_TRUE(title.bold);
    for (const wchar_t* heading : {L"What Pixcinch does", L"Keeping the result", L"Help"}) {
        const Look look = lookOf(heading);
        EXPECT_EQ(look.alignment, PFA_LEFT) << Narrow(heading);
        EXPECT_TRUE(look.bold) << Narrow(heading);
    }
    for (const wchar_t* text : {L"Pixcinch makes JPEG", L"Out of the box", L"Keys: "}) {
        const Look look = lookOf(text);
        EXPECT_EQ(look.alignment, PFA_LEFT) << Narrow(text);
        EXPECT_FALSE(look.bold) << Narrow(text);
    }
}

// A circle of a dozen pixels comes out round: the same in all eight
// directions, with its edge smoothed into the background.
TEST(RoundCircleTest, ASmallCircleIsRoundAndSmooth) {
    constexpr int kSize = 13;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, kSize, kSize);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF fill = RGB(255, 0, 0), outline = RGB(0, 0, 0), background = RGB(240, 240, 240);
    DrawRoundCircle(dc, RECT{0, 0, kSize, kSize}, fill, outline, background);
    int smoothed = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const COLORREF here = GetPixel(dc, x, y);
            EXPECT_EQ(here, GetPixel(dc, kSize - 1 - x, y)) << x << "," << y;
            EXPECT_EQ(here, GetPixel(dc, x, kSize - 1 - y)) << x << "," << y;
            EXPECT_EQ(here, GetPixel(dc, y, x)) << x << "," << y;
            smoothed += here != fill && here != outline && here != background;
        }
    EXPECT_EQ(GetPixel(dc, 0, 0), background);
    EXPECT_EQ(GetPixel(dc, kSize / 2, kSize / 2), fill);
    EXPECT_GT(smoothed, 8);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(ConfigureWindowTest, TypingInAGreenBoxMirrorsItsYellowBoxButSettingTextIsNotTyping) {
    fakes::Journal journal;
    Thresholds thresholds;
    fakes::MemorySettingsStore store;
    fakes::FakeMessageBoxes messages(journal);
    (void)LoadThresholds(thresholds, store);
    ConfigureWindow window(nullptr, thresholds, store, messages, [] {});
    window.Show(SW_HIDE);
    EXPECT_EQ(WindowText(window.control("txtYellowWidth")), L"640");

    const HWND green = window.control("txtGreenWidth");
    SendMessageW(green, EM_SETSEL, 0, -1);
    for (const wchar_t c : std::wstring(L"700"))
        SendMessageW(green, WM_CHAR, c, 0);
    EXPECT_EQ(WindowText(green), L"700");
    EXPECT_EQ(WindowText(window.control("txtYellowWidth")), L"700");

    // Default Values sets the boxes itself, in its own order.
    SendMessageW(window.control("cmdDefaultValues"), BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(green), L"640");
    EXPECT_EQ(WindowText(window.control("txtYellowWidth")), L"640");
}

// --- Shrink Several Pictures ------------------------------------------------------------

std::wstring ListText(HWND list, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

using pixcinch::testing::Unescaped;

class SeveralWindowTest : public MainWindowTest {
protected:
    SeveralWindowTest() {
        platform.env.separator = '\\';
        thresholds.ResizePercent = 50;  // as the settings' default gives it
        // The editor "saves" a copy of the picture it was given.
        platform.editors.onRecord = [](fakes::FakeEditorChannel& editor) {
            if (editor.records.size() == std::size_t(kSavedStep))
                CopyFileW(Widen(Unescaped(editor.records[2])).c_str(),
                          Widen(Unescaped(editor.records[12]) + ".jpg").c_str(), FALSE);
        };
    }
    // Answers every prediction asked for: 100 bytes per percent squared.
    void Predict() {
        auto& asked = platform.editors.predictions;
        for (std::size_t i = 0; i < asked.size(); ++i)
            if (!asked[i]->cancelled && asked[i]->done)
                std::exchange(asked[i]->done, nullptr)(
                    PredictedRun{asked[i]->percent * 10, asked[i]->percent * 7,
                                 std::int64_t(100) * asked[i]->percent * asked[i]->percent});
    }
};

TEST_F(SeveralWindowTest, TheTableBecomesAListOfColumnsABarAndButtons) {
    SeveralWindow window(nullptr, platform, thresholds, {});
    for (const ControlDesign& row : SeveralWindowDesign().controls)
        EXPECT_NE(window.control(row.name), nullptr) << row.name;
    EXPECT_EQ(WindowText(window.hwnd()), L"Shrink Several Pictures");
    const HWND header =
        reinterpret_cast<HWND>(SendMessageW(window.control("lstPictures"), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 7);
    EXPECT_FALSE(IsWindowVisible(window.control("prgProgress")));
    EXPECT_FALSE(IsWindowEnabled(window.control("cmdSendAll")));
    EXPECT_EQ(WindowText(window.control("lblTotal")), L"Add the pictures to send.");
}

TEST_F(SeveralWindowTest, ALimitTypedMovesTheSliderAndShrinkAllWritesIntoTheFolder) {
    const std::wstring pictures = Widen(work / "pictures");
    CreateDirectoryW(pictures.c_str(), nullptr);
    std::vector<std::string> chosen;
    for (const char* name : {"canon-1920x1280-q98.jpg", "olympus-2560x1600-444-q75.jpg"}) {
        chosen.push_back(Narrow(pictures) + "\\" + name);
        ASSERT_TRUE(CopyFileW(Widen(Photo(name)).c_str(), Widen(chosen.back()).c_str(), FALSE));
    }
    SeveralWindow window(nullptr, platform, thresholds, chosen);
    window.Show(SW_HIDE);
    platform.work.FinishAll();
    Predict();
    const HWND list = window.control("lstPictures");
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(ListText(list, 0, 0), L"canon-1920x1280-q98.jpg");
    EXPECT_EQ(ListText(list, 0, 1), L"1920");
    EXPECT_EQ(ListText(list, 1, 5), L"350");

    // 2 x 100 x 30^2 = 180,000 bytes fits 0.18 MB exactly; 31 % does not.
    const HWND limit = window.control("txtLimit");
    for (const wchar_t c : std::wstring(L"0,18"))
        SendMessageW(limit, WM_CHAR, c, 0);
    for (int i = 0; i < 10; ++i)
        Predict();
    EXPECT_EQ(SendMessageW(window.control("sldPercent"), TBM_GETPOS, 0, 0), 30);
    EXPECT_EQ(WindowText(window.control("lblPercent")), L"30%");

    const std::string out = Narrow(pictures) + "\\Smaller pictures";
    platform.dialog.folderAnswers.push_back(out);
    platform.messageBoxes.answers = {MessageAnswer::No};
    SendMessageW(window.control("cmdShrinkAll"), BM_CLICK, 0, 0);
    EXPECT_EQ(platform.dialog.folderStarts.front(), out);
    for (const char* name : {"canon-1920x1280-q98.jpg", "olympus-2560x1600-444-q75.jpg"})
        EXPECT_TRUE(files.FileExists(out + "\\" + name)) << name;
    EXPECT_EQ(platform.messageBoxes.shown.back().text,
              "2 pictures were saved in \"" + out + "\".\n\nOpen the folder?");
    EXPECT_TRUE(IsWindowEnabled(window.control("cmdSendAll")));
    SendMessageW(window.control("cmdSendAll"), BM_CLICK, 0, 0);
    EXPECT_EQ(journal.back(), "Mail " + out + "\\canon-1920x1280-q98.jpg " + out +
                                  "\\olympus-2560x1600-444-q75.jpg");
}

// A name shows as typed: its '&' is no mnemonic in any label that can hold
// it, and a character that would turn the text round is written out.
TEST_F(SeveralWindowTest, NamesShowAsTypedWithTheirAmpersands) {
    const std::wstring pictures = Widen(work / "pictures");
    CreateDirectoryW(pictures.c_str(), nullptr);
    const std::string picture = Narrow(pictures) + "\\Tom & Jerry\u202Egpj.exe";
    ASSERT_TRUE(
        CopyFileW(Widen(Photo("canon-1920x1280-q98.jpg")).c_str(), Widen(picture).c_str(), FALSE));
    const std::wstring shown = L"Tom & Jerry<U+202E>gpj.exe";

    MainWindow main(platform, thresholds);
    main.Show(SW_HIDE);
    for (const ControlDesign& row : MainWindowDesign().controls) {
        const HWND control = main.control(row.name);
        wchar_t windowClass[32] = {};
        if (control && GetClassNameW(control, windowClass, 32) &&
            lstrcmpiW(windowClass, L"Static") == 0 && row.kind == ControlKind::Label) {
            EXPECT_TRUE(GetWindowLongPtrW(control, GWL_STYLE) & SS_NOPREFIX) << row.name;
        }
    }
    main.OpenPicture(picture);
    platform.work.FinishAll();
    EXPECT_EQ(WindowText(main.control("lblFileName")), pictures + L"\\" + shown);
    EXPECT_EQ(WindowText(main.control("lblWidth")), L"1920");

    SeveralWindow several(nullptr, platform, thresholds, {picture});
    several.Show(SW_HIDE);
    platform.work.FinishAll();
    EXPECT_EQ(ListText(several.control("lstPictures"), 0, 0), shown);
}

}  // namespace
}  // namespace pixcinch::win32
