// The Windows front-end against the real Windows API (under Wine in the
// build): the pieces it converts with, the window thread's queue and timers,
// and windows built from the tables with their events reaching the presenters.

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <commdlg.h>
#include <mapi.h>
#include <psapi.h>
#include <richedit.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/watched_launcher.h"
#include "core/platform/platform.h"
#include "core/rules/several_settings.h"
#include "core/rules/thresholds.h"
#include "core/windows/main/main_presenter.h"
#include "core/windows/several/mail_size.h"
#include "fakes/fake_background.h"
#include "fakes/journal.h"
#include "frontends/win32/platform/event_queue.h"
#include "frontends/win32/platform/thread_background.h"
#include "frontends/win32/platform/win32_services.h"
#include "frontends/win32/windows/compare_window.h"
#include "frontends/win32/windows/dialogs.h"
#include "frontends/win32/windows/dpi.h"
#include "frontends/win32/windows/main_window.h"
#include "frontends/win32/windows/preview_pixels.h"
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
    // The deadline comes from the steady clock, so a change of the system time cannot stretch or
    // cut the wait. The whole duration is spent even when the awaited event comes early, which is
    // why callers waiting for something slow pump in 100 ms slices and look at their flag between
    // slices.
    const auto end = std::chrono::steady_clock::now() + duration;
    MSG message;
    while (std::chrono::steady_clock::now() < end) {
        // The null window takes messages for any window of this thread as well as messages posted
        // to the thread itself. The deadline is not looked at in this inner loop, so a handler
        // that takes long makes the wait longer than asked.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            BuiltWindow::Dispatch(message);
        // Gives up the processor while the queue is empty; without it the loop would spin and take
        // time from the threads and programs the tests wait for.
        Sleep(5);
    }
}

TEST(DialogFilterTest, PairsBecomeNulSeparatedWithAClosingNul) {
    using namespace std::string_literals;
    EXPECT_EQ(DialogFilter("jpg files (*.jpg)|*.jpg"), L"jpg files (*.jpg)\0*.jpg\0\0"s);
    EXPECT_EQ(DialogFilter("a|*.a|b (*.b; *.c)|*.b;*.c"), L"a\0*.a\0b (*.b; *.c)\0*.b;*.c\0\0"s);
    EXPECT_EQ(DialogFilter(""), L"");
    // The open dialog's: every picture first, the classic entry kept as it was.
    EXPECT_EQ(DialogFilter(kOpenFileFilter),
              L"Pictures (*.jpg *.jpeg *.jpe *.jfif *.heic *.heif *.hif *.png *.webp *.avif)\0"
              L"*.jpg;*.jpeg;*.jpe;*.jfif;*.heic;*.heif;*.hif;*.png;*.webp;*.avif\0"
              L"jpg files (*.jpg)\0*.jpg\0"
              L"JPEG pictures (*.jpg *.jpeg *.jpe *.jfif)\0*.jpg;*.jpeg;*.jpe;*.jfif\0\0"s);
}

// With no picture yet, a dialog starts in the user's Pictures folder; with
// one, in the picture's folder.
TEST(DialogStartFolderTest, PicturesFirstThenThePicturesFolder) {
    const std::wstring pictures = DialogStartFolder("");
    ASSERT_FALSE(pictures.empty());
    const DWORD attributes = GetFileAttributesW(pictures.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << Narrow(pictures);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(pictures.ends_with(L"\\Pictures")) << Narrow(pictures);
    EXPECT_EQ(DialogStartFolder("C:\\\u00C9t\u00E9\\photo.jpg"), L"C:\\\u00C9t\u00E9");
}

// Presses a button of the first window called `title` once it shows.
std::thread Press(const wchar_t* title, int button) {
    // A message box holds the calling thread until it is answered, so the press has to come from
    // another thread. The title is captured as a pointer and must outlive the thread, as the
    // string literals used here do. The caller has to join the thread.
    return std::thread([title, button] {
        // 2000 tries 10 ms apart give the box about 20 seconds to appear; after that the thread
        // ends without pressing anything.
        for (int i = 0; i < 2000; ++i) {
            if (const HWND box = FindWindowW(nullptr, title)) {
                // The box receives what a real click on the button would send it: the button's id
                // in the low word and BN_CLICKED in the high word. It is posted, so this thread
                // does not wait for the box to close.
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
    // The first two rows differ only in the button pressed, which shows that the answer comes from
    // the button and not from the code or the title.
    const Case cases[] = {
        {MessageCode::YesNo | MessageCode::Critical, "Overwrite original", L"Overwrite original",
         IDYES},
        {MessageCode::YesNo | MessageCode::Critical, "Overwrite original", L"Overwrite original",
         IDNO},
        {MessageCode::OkOnly, "", L"Pixcinch", IDOK},  // no title: the application's
    };
    for (const Case& c : cases) {
        // Has to start before ShowMessage, which does not return until a button is pressed.
        std::thread press = Press(c.shownTitle, c.pressed);
        EXPECT_EQ(boxes.ShowMessage("Overwrite existing file?", c.code, c.title), c.pressed)
            << c.title;
        // Joined inside the loop, so the presser of one row is gone before the next row opens a
        // box with the same title. A std::thread destroyed while still joinable would also end the
        // program.
        press.join();
    }
    // Because these values are equal, the code Windows returns can be handed on as the answer
    // without a translation.
    EXPECT_EQ(IDYES, MessageAnswer::Yes);
    EXPECT_EQ(IDNO, MessageAnswer::No);
}

// A prediction reaches the editor with every letter of its paths, whatever
// the system's code page: the picture's name and the scratch folder's.
TEST(PredictionTest, PathsInAnyLettersReachTheEditor) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    TempFolder temp;
    // The folder and the file name both mix accented Latin letters with Chinese characters, so a
    // path squeezed through a Western code page on its way to the editor would no longer name
    // them.
    const std::string folder = temp / "t\u00ebmp \u5199\u771f";
    std::filesystem::create_directory(pixcinch::testing::PathOf(folder));
    const std::string picture = folder + "\\caf\u00e9 \u5199\u771f.jpg";
    std::filesystem::copy_file(
        pixcinch::testing::PathOf(std::string(photos) + "/canon-1920x1280-q98.jpg"),
        pixcinch::testing::PathOf(picture));

    EventQueue queue;
    Win32EditorLauncher launcher(queue, {AppPath() + "\\pixcinch-editor.exe"});
    // Two levels of answer: the optional is empty until the callback has run, and the Result
    // inside it tells a prediction from a failure with its reason.
    std::optional<Result<PredictedRun>> answer;
    const std::unique_ptr<PredictionJob> job = launcher.StartPrediction(
        picture, 25, folder, [&](const Result<PredictedRun>& run) { answer = run; });
    // Up to 600 slices of 100 ms, about a minute, ending after the slice in which the answer came.
    // The pumping is needed because the launcher was given the queue to deliver through.
    for (int i = 0; i < 600 && !answer; ++i)
        Pump(100ms);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok()) << answer->reason();
    // The percentage applies to each side, not to the area: 25 % of 1920 x 1280 is 480 x 320.
    EXPECT_EQ(answer->value().width, 480);
    EXPECT_EQ(answer->value().height, 320);
}

// The clipboard's bytes of one format, or nothing.
std::optional<std::string> ClipboardBytes(UINT format) {
    if (!OpenClipboard(nullptr))
        return std::nullopt;
    std::optional<std::string> bytes;
    if (HANDLE data = GetClipboardData(format)) {
        const char* held = static_cast<const char*>(GlobalLock(data));
        if (held)
            bytes = std::string(held, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

// Sets one format alone, as another program would.
void SetClipboardBytes(UINT format, const std::string& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(format, memory);
    CloseClipboard();
}

// Copy: the real editor makes the PNG and the bitmap of a photo; with its
// file and JPEG bytes they go on the clipboard as CF_HDROP, CF_DIB, "PNG" and
// "JFIF", and Paste reads each of them back, the file first.
TEST(ClipboardTest, PicturesGoOverAsFilesAndPictureDataAndComeBack) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    TempFolder temp;
    const std::string picture = temp / "caf\u00e9.jpg";
    std::filesystem::copy_file(
        pixcinch::testing::PathOf(std::string(photos) + "/canon-1920x1280-q98.jpg"),
        pixcinch::testing::PathOf(picture));
    EventQueue queue;
    Win32EditorLauncher launcher(queue, {AppPath() + "\\pixcinch-editor.exe"});
    const Result<std::string> answer = launcher.ClipboardPicturesInEditor(picture, temp / "");
    ASSERT_TRUE(answer.ok()) << answer.reason();
    ASSERT_EQ(*answer, "ok\n");
    Win32FileSystem files;
    CopiedPictures copied;
    copied.files = {picture};
    copied.jpeg = *files.ReadWholeFile(picture, 1 << 30);
    copied.png = *files.ReadWholeFile(temp / "clipboard.png", 1 << 30);
    copied.dib = *files.ReadWholeFile(temp / "clipboard.dib", 1 << 30);
    ASSERT_EQ(copied.dib.size(), 40u + 1920u * 3 * 1280);
    EXPECT_EQ(copied.png.substr(1, 3), "PNG");

    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.ClipboardSetPictures(copied).ok());
    EXPECT_EQ(ClipboardBytes(RegisterClipboardFormatW(L"JFIF")), copied.jpeg);
    EXPECT_EQ(ClipboardBytes(RegisterClipboardFormatW(L"PNG")), copied.png);
    const std::optional<std::string> dib = ClipboardBytes(CF_DIB);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->substr(0, copied.dib.size()), copied.dib);
    EXPECT_EQ(clipboard.ClipboardRead().files, std::vector<std::string>{picture});

    const struct {
        UINT format;
        const std::string& bytes;
        PastedType type;
    } alone[] = {
        {RegisterClipboardFormatW(L"PNG"), copied.png, PastedType::Png},
        {RegisterClipboardFormatW(L"JFIF"), copied.jpeg, PastedType::Jpeg},
        {CF_DIB, copied.dib, PastedType::Dib},
    };
    for (const auto& c : alone) {
        SCOPED_TRACE(int(c.type));
        SetClipboardBytes(c.format, c.bytes);
        const ClipboardHolding held = clipboard.ClipboardRead();
        EXPECT_TRUE(held.files.empty());
        EXPECT_EQ(held.type, c.type);
        EXPECT_EQ(held.bytes.substr(0, c.bytes.size()), c.bytes);
    }
    SetClipboardBytes(CF_UNICODETEXT, std::string("C\0:\0\\\0x\0\0\0", 10));
    EXPECT_EQ(clipboard.ClipboardRead().type, PastedType::None) << "text is not a picture";
}

// The most memory this process has held, in KiB.
long PeakKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return long(counters.PeakWorkingSetSize / 1024);
}

std::string HostileEditor() {
    return AppPath() + "\\hostile-editor.exe";
}

// A stand-in for a taken-over editor (tests/editor_protocol/hostile_editor.cpp)
// that floods or stalls: the launcher ends it and the answer is a refusal,
// with the window's memory bounded.
TEST(HostileEditorTest, AFloodingOrStalledEditorIsEndedAndRefused) {
    using F = editor_protocol::EditorFailure;
    const struct {
        const char* mode;
        const char* picture;
        F failure;
    } rows[] = {
        {"predict", "flood", F::TooMuchOutput}, {"predict", "flood-lines", F::TooMuchOutput},
        {"predict", "stall", F::TimedOut},      {"measure", "flood", F::TooMuchOutput},
        {"measure", "stall", F::TimedOut},
    };
    editor_protocol::EditorLimits limits;
    limits.measure.deadlineMs = 1500;
    limits.predict.deadlineMs = 1500;
    TempFolder temp;
    EventQueue queue;
    Win32EditorLauncher launcher(queue, {HostileEditor()}, limits);
    const long before = PeakKiB();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.mode) + " " + row.picture);
        const auto start = std::chrono::steady_clock::now();
        std::optional<std::string> refused;
        std::unique_ptr<PredictionJob> job;
        if (std::string(row.mode) == "measure") {
            const Result<std::string> answer = launcher.MeasureInEditor(temp / row.picture);
            ASSERT_FALSE(answer.ok());
            refused = answer.reason();
        } else {
            job = launcher.StartPrediction(
                temp / row.picture, 50, temp / "",
                [&](const Result<PredictedRun>& run) { refused = run ? "a run" : run.reason(); });
            for (int i = 0; i < 200 && !refused; ++i)
                Pump(50ms);
        }
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, editor_protocol::FailureText(row.failure));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
    const long grown = PeakKiB() - before;
    std::printf("peak working set %ld KiB, grown by %ld KiB\n", PeakKiB(), grown);
    EXPECT_LT(grown, 64 * 1024);
}

TEST(HostileEditorTest, ASessionThatBreaksTheProtocolIsEnded) {
    using F = editor_protocol::EditorFailure;
    const struct {
        const char* picture;
        F failure;
    } rows[] = {{"flood", F::TooMuchOutput}, {"flood-lines", F::Malformed}};
    TempFolder temp;
    EventQueue queue;
    Win32EditorLauncher launcher(queue, {HostileEditor()});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picture);
        Result<std::shared_ptr<pixcinch::EditorChannel>> started =
            launcher.StartEditor(temp / row.picture, temp / "");
        ASSERT_TRUE(started.ok()) << started.reason();
        std::optional<std::string> ended;
        (*started)->SetExitHandler([&](const std::string& how) { ended = how; });
        (*started)->Send("keys");
        for (int i = 0; i < 200 && !ended; ++i)
            Pump(50ms);
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, editor_protocol::FailureReason(row.failure));
    }
}

TEST(HostileEditorTest, AnEditorThatFillsItsFolderIsEnded) {
    TempFolder temp;
    const std::string work = temp / "work";
    std::filesystem::create_directory(pixcinch::testing::PathOf(work));
    const std::string picture = temp / "fill";
    { std::ofstream(pixcinch::testing::PathOf(picture)) << std::string(1000, 'p'); }
    EventQueue queue;
    Win32Clock clock(queue);
    Win32FileSystem files;
    Win32EditorLauncher editors(queue, {HostileEditor()});
    editor_protocol::WatchedEditorLauncher launcher(editors, files, clock);
    Result<std::shared_ptr<pixcinch::EditorChannel>> started = launcher.StartEditor(picture, work);
    ASSERT_TRUE(started.ok()) << started.reason();
    std::optional<std::string> ended;
    (*started)->SetExitHandler([&](const std::string& how) { ended = how; });
    for (int i = 0; i < 400 && !ended; ++i)
        Pump(50ms);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended,
              editor_protocol::FailureReason(editor_protocol::EditorFailure::WorkFolderFull));
    EXPECT_FALSE(files.FileExists(work + "\\junk.bin"));
    EXPECT_EQ(*files.FileSize(picture), 1000);
}

TEST(EventQueueTest, WorkPostedFromAnotherThreadRunsOnTheWindowThread) {
    EventQueue queue;
    const DWORD windowThread = GetCurrentThreadId();
    // Needs no lock: the other thread only posts, while the work that appends here and the checks
    // that read it run on the window thread.
    std::vector<DWORD> ranOn;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i)
            queue.Post([&] { ranOn.push_back(GetCurrentThreadId()); });
    });
    // After the join all three pieces of work have been posted, so the empty list below proves
    // that posting did not run them, rather than that they were late.
    other.join();
    EXPECT_TRUE(ranOn.empty()) << "posted work runs from the message loop only";
    Pump(100ms);
    // Three equal ids in one comparison: each piece ran exactly once, and all on the window
    // thread.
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

    // All three are due after the same 20 ms, and two are withdrawn before any message is pumped.
    // Had withdrawing failed, their handlers would run within the 250 ms below.
    once->Arm(20);
    disarmed->Arm(20);
    dropped->Arm(20);
    disarmed->Disarm();
    // Destroying an armed timer has to cancel it, with no call to Disarm first.
    dropped.reset();
    EXPECT_TRUE(once->IsArmed());
    // 250 ms is more than twelve times the timer's delay, so a timer that repeated would be
    // counted more than once.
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
    // Held by pointer so that the test can destroy it at a chosen moment, while the queue it posts
    // to is still alive.
    auto background = std::make_unique<ThreadBackground>(queue);
    DWORD workedOn = 0, answeredOn = 0;
    bool droppedAnswered = false;
    // Atomic because a worker thread writes it while the window thread may be reading. The flag
    // beside it can be plain, since an answer would run on the window thread.
    std::atomic<bool> droppedWorked = false;
    // A manual-reset event that starts unset: once set it stays set until ResetEvent, so it does
    // not matter whether the worker is already waiting.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    std::unique_ptr<BackgroundTask> kept = background->Run(
        [&] { workedOn = GetCurrentThreadId(); }, [&] { answeredOn = GetCurrentThreadId(); });
    std::unique_ptr<BackgroundTask> dropped = background->Run(
        [&] {
            // Keeps this work unfinished until the test sets the event, so the task is certain to
            // be dropped before its work is done.
            WaitForSingleObject(release, INFINITE);
            droppedWorked = true;
        },
        [&] { droppedAnswered = true; });
    Pump(200ms);
    // The variable starts at 0, which is no thread's id, so a value other than 0 shows that the
    // work ran at all.
    EXPECT_NE(workedOn, 0u);
    EXPECT_NE(workedOn, windowThread);
    EXPECT_EQ(answeredOn, windowThread);

    // Dropped while its work runs: the work ends, the answer never comes.
    dropped.reset();
    // Comes after the drop on purpose: set first, the work could finish and post its answer while
    // the task was still held. The pumping that follows gives a stray answer the chance to show
    // itself.
    SetEvent(release);
    Pump(200ms);
    EXPECT_TRUE(droppedWorked);
    EXPECT_FALSE(droppedAnswered);

    // Destroying the background waits for work still running.
    ResetEvent(release);
    std::atomic<bool> lateWorked = false;
    // The task is kept, so the wait checked below comes from destroying the background and not
    // from dropping the task. It also outlives the background, so that order of destruction is
    // exercised too.
    const std::unique_ptr<BackgroundTask> late = background->Run(
        [&] {
            // Makes the work outlast the start of the destruction below; with no pumping in
            // between, the flag can be set in time only if the destructor waits.
            Sleep(100);
            lateWorked = true;
        },
        [] {});
    background.reset();
    EXPECT_TRUE(lateWorked);
    // Closed only once the background is gone, since its work waits on this handle.
    CloseHandle(release);
}

TEST(RecycleBinTest, ACopyGoesToTheBinAndThePictureStaysWhole) {
    // The test's environment points Wine's Recycle Bin into the build tree.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data == nullptr)
        GTEST_SKIP() << "XDG_DATA_HOME names no Recycle Bin for the test";
    // Wine shows the Unix root as drive Z:, so putting "Z:" before a Unix path gives a path the
    // Windows calls can open.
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
    // The desktop trash layout keeps the contents under "files" and the records of where they came
    // from in a folder beside it.
    for (const auto& entry : std::filesystem::directory_iterator(bin / "files")) {
        if (pixcinch::testing::Utf8(entry.path().filename()) == "Holiday 写真 (replaced).jpg") {
            // A folder holds a name only once, so the count ends at 0 or 1; entries with other
            // names are passed over.
            ++found;
            EXPECT_EQ(pixcinch::testing::ReadBytes(pixcinch::testing::Utf8(entry.path())), content);
        }
    }
    EXPECT_EQ(found, 1);
    // Not reached when an ASSERT above fails, which is why the bin is also emptied at the start.
    std::filesystem::remove_all(bin);
}

TEST(MapiMailTest, ResultCodesBecomeReasonsInTheUsersWords) {
    struct Case {
        unsigned long code;
        const char* reason;
    };
    // An empty reason means there is nothing to tell the user, which covers a cancelled message as
    // well as success. Codes without a sentence of their own fall back to one that carries the
    // number: MAPI_E_FAILURE is 2 and MAPI_E_TOO_MANY_FILES is 9.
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
    // These two hold on any code page, so they come before the skip. The empty name converts to an
    // empty text, which is a different answer from nullopt, the sign that a name cannot be
    // converted.
    EXPECT_EQ(ToAnsiCodePage(L"C:\\Pictures\\Holiday 1.jpg"), "C:\\Pictures\\Holiday 1.jpg");
    EXPECT_EQ(ToAnsiCodePage(L""), "");
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "the system's code page holds every character";
    // No code page of Windows has these; a look-alike would name another file.
    EXPECT_EQ(ToAnsiCodePage(L"C:\\Pictures\\\U0001F600.jpg"), std::nullopt);
    // Latin, Chinese, Hebrew and Cyrillic letters in one name. On a Western page a best-fit
    // conversion would quietly turn the first letter into a plain A, so the conversion has to
    // refuse instead.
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
    // ntdll is loaded in every Windows process, and only Wine's exports wine_get_version, so the
    // lookup below tells the two apart before the registry is touched.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (stub == nullptr || log == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr)
        GTEST_SKIP() << "only under Wine, with a stub in place of the desktop's programs";
    const std::wstring program = Widen(stub);
    // The registry counts a string's size in bytes with its closing nul: a path of 10 characters
    // is passed as (10 + 1) x 2 = 22.
    for (const wchar_t* value : {L"Mailers", L"Browsers"})
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", value, REG_SZ,
                                  program.c_str(), DWORD((program.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    const std::filesystem::path written = pixcinch::testing::PathOf(std::string("Z:") + log);
    // Removed first, so that the file's existence later proves the stub ran for this call and not
    // for an earlier one.
    std::filesystem::remove(written);

    TempFolder folder;
    const std::string picture = folder / "Holiday 1.jpg";
    pixcinch::testing::WriteBytes(picture, "bytes of a picture");
    EventQueue queue;
    const DWORD windowThread = GetCurrentThreadId();
    bool settled = false;
    DWORD settledOn = 0;
    std::string reason;
    // This callback marks the end of the call whatever its outcome, while the one passed to
    // ComposeWithAttachment brings only a failure's reason. The test reads the reason once the end
    // is known, so a reason has to be delivered no later than the end.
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
    // "MAPI error" is the wording MapiFailure uses for codes it has no sentence for, so finding it
    // here would mean that the user gets a bare number.
    if (!reason.empty()) {
        // No provider: a reason the user can read, never a silent end.
        EXPECT_EQ(reason.find("MAPI error"), std::string::npos) << reason;
        return;
    }
    // The provider starts the desktop's program on its own, a moment after the call.
    for (int i = 0; i < 300 && !std::filesystem::exists(written); ++i)
        Sleep(100);
    // The file exists from the moment the stub opens it, which can be before its text is written;
    // the pause lets the writing finish.
    Sleep(200);
    const std::string arguments = pixcinch::testing::ReadBytes(pixcinch::testing::Utf8(written));
    EXPECT_NE(arguments.find("mailto:"), std::string::npos) << arguments;
    // Wine's own provider drops attachments; one that passes it names the picture.
    if (arguments.find("--attach") != std::string::npos) {
        EXPECT_NE(arguments.find("Holiday 1.jpg"), std::string::npos) << arguments;
    }
}

std::string Photo(const char* name) {
    // Without the variable the path starts at the current folder, because building a std::string
    // from a null pointer is undefined. A missing photo then shows up as a failed check in the
    // test that wanted it.
    const char* folder = std::getenv("PIXCINCH_PHOTOS");
    return std::string(folder ? folder : ".") + "\\" + name;
}

std::wstring WindowText(HWND window) {
    // Text beyond 255 characters is cut. The zeroed buffer makes a window without text, or a
    // failed call, read as an empty string.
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
    // The platform below is given the file system and this journal while it is being built.
    // Members are built in the order they are declared, so these have to stay above it.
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
    const std::wstring captions[] = {L"&File", L"&Edit", L"&Configue", L"&View", L"&Help"};
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    for (int i = 0; i < 5; ++i) {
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
        // The high bit of a key's byte marks it as held down. SetKeyboardState changes only this
        // thread's view of the keyboard, which is what code handling the message sees when it asks
        // about Ctrl.
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
        // Handed to Dispatch as the message loop would do it. Sent straight to the control, the
        // key would bypass the place where shortcuts are picked out.
        MSG message{to, WM_KEYDOWN, key, 0, 0, {}};
        BuiltWindow::Dispatch(message);
    };
    press(window.control("Slider1"), 'O', false);
    EXPECT_TRUE(platform.dialog.shown.empty());
    // An empty answer stands for a cancelled dialog. It has to be queued before the key press,
    // which opens the dialog and uses the answer before it returns.
    platform.dialog.answers.push_back(std::nullopt);
    press(window.control("Slider1"), 'O', true);
    EXPECT_EQ(platform.dialog.shown.size(), 1u);
    press(main, 'Q', true);
    // Releases Ctrl again, so that later tests on this thread do not start with the key held.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_FALSE(IsWindow(main));
    MSG quit;
    // Besides checking for the message, this takes WM_QUIT out of the thread's queue, where it
    // would otherwise wait for a later test.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// Ctrl+V is Paste wherever the focus is; Ctrl+C in the file name's text is
// its own while some of it is selected, and Copy otherwise.
TEST_F(MainWindowTest, CopyAndPasteKeysLeaveASelectedTextItsCopy) {
    MainWindow window(platform, thresholds);
    window.Show(SW_HIDE);
    BYTE keys[256] = {};
    auto press = [&](HWND to, UINT key) {
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        MSG message{to, WM_KEYDOWN, key, 0, 0, {}};
        BuiltWindow::Dispatch(message);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    press(window.control("Slider1"), 'V');
    ASSERT_EQ(platform.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(platform.messageBoxes.shown[0].text.rfind("The clipboard holds no picture", 0), 0u);

    // Copy enabled, as it is once there is a result.
    EnableMenuItem(GetSubMenu(GetMenu(window.hwnd()), 1), 0, MF_BYPOSITION | MF_ENABLED);
    const HWND name = window.control("lblFileName");
    SetWindowTextW(name, L"C:\\photos\\beach.jpg");
    SendMessageW(name, EM_SETSEL, 0, 3);
    press(name, 'C');
    EXPECT_EQ(platform.messageBoxes.shown.size(), 1u) << "the selection's own copy";
    SendMessageW(name, EM_SETSEL, 0, 0);
    press(name, 'C');
    ASSERT_EQ(platform.messageBoxes.shown.size(), 2u);
    EXPECT_EQ(platform.messageBoxes.shown[1].text.rfind("There is no shrunk picture to copy", 0),
              0u);
}

SIZE SizeOf(HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    return SIZE{box.right - box.left, box.bottom - box.top};
}

LONG FontHeight(HWND control) {
    LOGFONTW font{};
    // The font belongs to the control and must not be deleted here. A negative lfHeight gives the
    // height of the characters, a positive one that of the whole cell, so the sign matters to the
    // callers' comparison.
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
        // A device context from GetDC does not start with the control's own font, so the font has
        // to be selected before measuring and the old one put back before release.
        const HGDIOBJ old = SelectObject(
            dc, reinterpret_cast<HFONT>(SendMessageW(window.control(label), WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window.control(label), dc);
        // The text starts at the top of the label, so the middle of its line depends on the font
        // and not on the label's height: with a top of 100 and a line of 13 pixels it is 106. The
        // tolerance of one pixel covers the halves lost in both divisions.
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
    // A twip is 1/1440 inch: at 96 dpi the button is 1815 x 96 / 1440 = 121 pixels wide and 33
    // high. The density is read from the window, so the test holds at any scaling.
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
    // Sent and not posted, since the rectangle passed by pointer lives on this function's stack
    // and has to be read during the call.
    SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    // The handles fetched earlier are used again, so the controls have to be resized in place, not
    // created anew.
    EXPECT_EQ(SizeOf(button).cx, MulDiv(1815, int(2 * dpi), 1440));
    EXPECT_EQ(SizeOf(button).cy, MulDiv(495, int(2 * dpi), 1440));
    EXPECT_EQ(SizeOf(circle).cx, MulDiv(375, int(2 * dpi), 1440));
    // Sizes are worked out again from the design and not doubled from the rounded pixels. Going
    // from 96 to 192 dpi, 8 points are first 10.67, rounded to 11, and then 21.33, rounded to 21
    // and not 22.
    EXPECT_EQ(FontHeight(button), -MulDiv(800, int(2 * dpi), 7200));
}

// Where a control shows in the main window's client area.
RECT InClient(HWND main, HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    // A RECT is read here as two points, its top left and bottom right corners; the null window
    // stands for the screen's coordinates.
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
    // The status line is left out because it stays at the bottom while the rest scrolls, and the
    // visible area is measured down to its top.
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
    // Tells whether the line step moved anything. At the end of the range, or with no scroll bar
    // at all, the position stays the same and the loop using it ends.
    const auto step = [&](UINT message, int bar) {
        const int before = GetScrollPos(main, bar);
        SendMessageW(main, message, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        return GetScrollPos(main, bar) != before;
    };
    SendMessageW(main, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    do {
        // Back to the left for each vertical position, so that the two loops together visit the
        // whole grid. Both test their condition last, so a window that does not scroll is still
        // looked at once.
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
    // The window is left scrolled to its far corner; the caller has to scroll it back.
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
        // 96 dpi is 100 %, so the three rounds run at 96, 144 and 192.
        const unsigned dpi = unsigned(MulDiv(96, percent, 100));
        RECT outer{};
        GetWindowRect(main, &outer);
        // The suggested rectangle is the window's present one, so the window gets no help with its
        // size: only the density grows, and keeping to the work area is up to the window.
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&outer));
        window.Show(SW_SHOWNOACTIVATE);

        MONITORINFO monitor{};
        // GetMonitorInfoW fails unless the structure's size is filled in first.
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
        GetWindowRect(main, &outer);
        EXPECT_TRUE(Inside(outer, monitor.rcWork));
        const bool scrolls = GetWindowLongPtrW(main, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL);
        // Whether the layout fits at 150 %, or at 200 % on a larger screen, depends on the screen
        // the test runs on, so nothing is claimed for those cases.
        if (percent == 100) {
            EXPECT_FALSE(scrolls);
        }
        if (small && percent == 200) {
            EXPECT_TRUE(scrolls);
        }

        // Taken before any scrolling, as the mark that the last two checks of the round compare
        // with.
        const RECT designed = InClient(main, window.control("cmdSelectFile"));
        // The status line spans the bottom of the client area, whatever is scrolled.
        const HWND status = window.control("lblProgress");
        RECT client{};
        GetClientRect(main, &client);
        const std::set<HWND> seen = ControlsSeenWhileScrolling(window, status);
        // Measured while the layout is still scrolled to its far corner, so a status line that
        // moved along with it would be caught.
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

    // A sent click returns only after its handler has run, so the dialog's answer had to be queued
    // before it.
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
    // TBM_SETPOS moves the thumb without telling the parent window, so the notice that a drag
    // would cause is sent by hand. The slider's handle in the last argument is what sets it apart
    // from the window's own scroll bar, whose messages carry 0 there.
    SendMessageW(window.hwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 30),
                 reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(WindowText(window.control("lblSliderValue")), L"30%");

    // File > Exit unloads the window, which ends the program's loop.
    const HWND main = window.hwnd();
    const UINT exitId = GetMenuItemID(GetSubMenu(GetMenu(main), 0),
                                      GetMenuItemCount(GetSubMenu(GetMenu(main), 0)) - 1);
    // A high word of 0 marks the command as coming from a menu, where the shortcut keys'
    // accelerators would carry 1.
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(exitId, 0), 0);
    EXPECT_FALSE(IsWindow(main));
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// A preview is asked for at its room once the picture is measured, and is
// named for screen readers by what it shows, or by why it shows nothing; it
// paints the editor's rows as given, centred in its frame.
TEST_F(MainWindowTest, APreviewIsNamedAndPaintsTheEditorsRows) {
    MainWindow window(platform, thresholds);
    window.Show(SW_HIDE);
    platform.dialog.answers.push_back(Photo("cmyk-150x103-adobe.jpg"));
    SendMessageW(window.control("cmdSelectFile"), BM_CLICK, 0, 0);
    platform.work.FinishAll();
    auto& asked = platform.pictures.previews;
    ASSERT_EQ(asked.size(), 1u);
    RECT box{};
    GetClientRect(window.control("imgOriginal"), &box);
    EXPECT_EQ(asked[0]->maxWidth, box.right - 2);
    EXPECT_EQ(asked[0]->maxHeight, box.bottom - 2);
    RgbPicture red{40, 30, {}};
    for (int i = 0; i < 40 * 30; ++i)
        red.rgb.insert(red.rgb.end(), {220, 20, 10});
    asked[0]->done(red);
    EXPECT_EQ(WindowText(window.control("imgOriginal")),
              L"cmyk-150x103-adobe.jpg as it is, 150 \u00d7 103");

    platform.dialog.answers.push_back(Photo("cmyk-150x103-adobe.jpg"));
    SendMessageW(window.control("cmdSelectFile"), BM_CLICK, 0, 0);
    platform.work.FinishAll();
    ASSERT_EQ(asked.size(), 2u);
    asked[1]->done(Status::Failure("The editor stopped."));
    EXPECT_EQ(WindowText(window.control("imgOriginal")), L"No preview: The editor stopped.");

    constexpr int kSide = 64;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, kSide, kSide);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    red.rgb[0] = 0;  // the first pixel, to see the rows land as given
    DrawPreview(dc, RECT{0, 0, kSide, kSide}, PixelsOf(red), nullptr);
    EXPECT_EQ(GetPixel(dc, kSide / 2, kSide / 2), RGB(220, 20, 10));
    EXPECT_EQ(GetPixel(dc, (kSide - 40) / 2, (kSide - 30) / 2), RGB(0, 20, 10));
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 3, kSide / 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelsOf({40, 30, std::vector<std::uint8_t>(40 * 30 * 3 + 1)}).width, 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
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
    for (const wchar_t* text : {L"Pixcinch makes photos", L"Out of the box", L"Keys: "}) {
        const Look look = lookOf(text);
        EXPECT_EQ(look.alignment, PFA_LEFT) << Narrow(text);
        EXPECT_FALSE(look.bold) << Narrow(text);
    }
}

// A circle of a dozen pixels comes out round: the same in all eight
// directions, with its edge smoothed into the background.
TEST(RoundCircleTest, ASmallCircleIsRoundAndSmooth) {
    // An odd size gives the circle a middle pixel: 13 / 2 is 6, with six pixels on either side of
    // it.
    constexpr int kSize = 13;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen and not the memory context, which starts out with a one-pixel
    // monochrome bitmap and would give a bitmap without colours.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, kSize, kSize);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF fill = RGB(255, 0, 0), outline = RGB(0, 0, 0), background = RGB(240, 240, 240);
    DrawRoundCircle(dc, RECT{0, 0, kSize, kSize}, fill, outline, background);
    int smoothed = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const COLORREF here = GetPixel(dc, x, y);
            // Mirroring left to right, top to bottom and across the diagonal generates all eight
            // symmetries, so these three comparisons are enough.
            EXPECT_EQ(here, GetPixel(dc, kSize - 1 - x, y)) << x << "," << y;
            EXPECT_EQ(here, GetPixel(dc, x, kSize - 1 - y)) << x << "," << y;
            EXPECT_EQ(here, GetPixel(dc, y, x)) << x << "," << y;
            // Counts the pixels that are none of the three given colours, which only blending at
            // an edge can produce.
            smoothed += here != fill && here != outline && here != background;
        }
    EXPECT_EQ(GetPixel(dc, 0, 0), background);
    EXPECT_EQ(GetPixel(dc, kSize / 2, kSize / 2), fill);
    // In a symmetric picture blended pixels come in groups of four or eight, so more than eight
    // means that at least two groups around the edge are smoothed.
    EXPECT_GT(smoothed, 8);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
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
    // Selects the old text so that the first letter typed replaces it; without this the digits
    // would be added to the 640 already there.
    SendMessageW(green, EM_SETSEL, 0, -1);
    // Letter by letter as from the keyboard, so the box passes through 7 and 70 on its way to 700
    // and the yellow box has to follow each change.
    for (const wchar_t c : std::wstring(L"700"))
        SendMessageW(green, WM_CHAR, c, 0);
    EXPECT_EQ(WindowText(green), L"700");
    EXPECT_EQ(WindowText(window.control("txtYellowWidth")), L"700");

    // Default Values sets the boxes itself, in its own order.
    SendMessageW(window.control("cmdDefaultValues"), BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(green), L"640");
    EXPECT_EQ(WindowText(window.control("txtYellowWidth")), L"640");
}

// The details check boxes are native check boxes that grey each other and
// are stored by OK.
TEST(ConfigureWindowTest, TheDetailsCheckBoxesAreCheckBoxesStoredByOk) {
    fakes::Journal journal;
    Thresholds thresholds;
    fakes::MemorySettingsStore store;
    fakes::FakeMessageBoxes messages(journal);
    (void)LoadThresholds(thresholds, store);
    ConfigureWindow window(nullptr, thresholds, store, messages, [] {});
    window.Show(SW_HIDE);
    const HWND keep = window.control("chkKeepLocation");
    const HWND removeAll = window.control("chkRemoveAll");
    ASSERT_TRUE(keep && removeAll);
    EXPECT_EQ(GetWindowLongW(keep, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    SendMessageW(removeAll, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(keep));
    SendMessageW(removeAll, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(keep));
    SendMessageW(keep, BM_CLICK, 0, 0);
    SendMessageW(window.control("cmdOkay"), BM_CLICK, 0, 0);
    EXPECT_EQ(store.values["Pixcinch/Details/KeepLocation"], "1");
    EXPECT_EQ(store.values["Pixcinch/Details/RemoveAll"], "0");
}

// --- Shrink Several Pictures ------------------------------------------------------------

std::wstring ListText(HWND list, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    // The row travels with the message and the column in the structure, where column 0 is the
    // item's own text. Text beyond 255 characters is cut.
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The Compare window: its keys reach the presenter, and the original is
// drawn left of the divider and the result right of it, from pixels the
// window was given.
TEST(CompareWindowTest, DrawsBothSidesOfTheDividerAndTakesItsKeys) {
    fakes::FakePictureViewer viewer;
    ResultFollower* following = nullptr;
    {
        CompareWindow window(nullptr, viewer, [&](ResultFollower* f) { following = f; });
        ASSERT_NE(following, nullptr);
        window.Show();
        ComparedResult predicted;
        predicted.original = "C:\\photo.jpg";
        predicted.kind = ComparedResult::Kind::Predicted;
        predicted.percent = 50;
        predicted.file = "C:\\work\\prediction.jpg";
        predicted.bytes = 412345;
        following->Follow(predicted);
        ASSERT_EQ(viewer.sessions.size(), 1u);
        auto& session = *viewer.sessions.back();
        session.ready(ComparedSizes{4000, 3000, 0, 0});
        session.resultDone(ComparedSizes{4000, 3000, 2000, 1500});
        Pump(100ms);  // the area's size, as laid out
        const auto answer = [&] {
            auto regions = std::move(session.regions);
            session.regions.clear();
            for (auto& asked : regions) {
                const bool original = asked.region.picture == ComparedPicture::Original;
                RgbPicture pixels{asked.region.outWidth, asked.region.outHeight, {}};
                for (int i = 0; i < pixels.width * pixels.height; ++i)
                    pixels.rgb.insert(pixels.rgb.end(), {std::uint8_t(original ? 255 : 0), 0,
                                                         std::uint8_t(original ? 0 : 255)});
                asked.done(pixels);
            }
        };
        answer();
        EXPECT_EQ(WindowText(window.control("lblResult")),
                  L"Result at 50%: 412,345 bytes (predicted)");
        const HWND area = window.control("picCompare");
        RedrawWindow(area, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT client{};
        GetClientRect(area, &client);
        HDC dc = GetDC(area);
        const int middle = client.bottom / 2;
        const int divider = window.presenter().geometry().dividerX();
        EXPECT_EQ(GetPixel(dc, divider - 20, middle), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(dc, divider + 20, middle), RGB(0, 0, 255));
        ReleaseDC(area, dc);

        SendMessageW(area, WM_KEYDOWN, '1', 0);
        EXPECT_EQ(WindowText(window.control("lblZoom")), L"100%");
        SendMessageW(area, WM_KEYDOWN, VK_OEM_PLUS, 0);
        EXPECT_EQ(WindowText(window.control("lblZoom")), L"200%");
        SendMessageW(area, WM_KEYDOWN, 'F', 0);
        EXPECT_EQ(WindowText(window.control("lblZoom")).rfind(L"Fit (", 0), 0u);
        SendMessageW(area, WM_KEYDOWN, VK_SPACE, 0);
        EXPECT_EQ(window.presenter().showing(), CompareFrame::Showing::Original);
        SendMessageW(area, WM_KEYDOWN, VK_LEFT, 0);  // the whole photo in view: the divider
        EXPECT_EQ(window.presenter().showing(), CompareFrame::Showing::Split);
        EXPECT_LT(window.presenter().geometry().dividerX(), divider);
        window.Close();
        EXPECT_EQ(following, nullptr);
        EXPECT_TRUE(session.ended);  // its editor ends with the window
    }
    EXPECT_EQ(following, nullptr);
}

// The text of the first control of `window` whose text begins with `start`.
std::wstring ChildTextStarting(HWND window, const std::wstring& start) {
    struct Search {
        std::wstring start, found;
    } search{start, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) {
            auto& search = *reinterpret_cast<Search*>(data);
            const std::wstring text = WindowText(child);
            if (text.rfind(search.start, 0) != 0)
                return TRUE;
            search.found = text;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The Compare window opened from the main window follows its slider: while
// the new prediction is worked out it keeps the old result and says so, then
// it shows the new prediction's own file.
TEST_F(MainWindowTest, TheCompareWindowFollowsTheSliderToItsPrediction) {
    MainWindow window(platform, thresholds);
    window.Show(SW_HIDE);
    platform.dialog.answers.push_back(Photo("canon-1920x1280-q98.jpg"));
    SendMessageW(window.control("cmdSelectFile"), BM_CLICK, 0, 0);
    platform.work.FinishAll();
    window.OpenCompare();
    const HWND compare = FindWindowW(nullptr, L"Compare");
    ASSERT_NE(compare, nullptr);
    ASSERT_EQ(platform.pictures.sessions.size(), 1u);
    auto& session = *platform.pictures.sessions.back();
    session.ready(ComparedSizes{1920, 1280, 0, 0});
    const auto predict = [&](int width, int height, std::int64_t bytes) {
        platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
        ASSERT_FALSE(platform.editors.predictions.empty());
        auto& asked = *platform.editors.predictions.back();
        ASSERT_TRUE(asked.done);
        std::exchange(asked.done, nullptr)(PredictedRun{width, height, bytes, {}});
    };
    predict(960, 640, 412345);
    ASSERT_EQ(session.results.size(), 1u);
    session.resultDone(ComparedSizes{1920, 1280, 960, 640});
    EXPECT_EQ(ChildTextStarting(compare, L"Result at"),
              L"Result at 50%: 412,345 bytes (predicted)");

    const HWND slider = window.control("Slider1");
    SendMessageW(slider, TBM_SETPOS, TRUE, 30);
    SendMessageW(window.hwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 30),
                 reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(ChildTextStarting(compare, L"Result at"),
              L"Result at 30%: working it out\u2026 (50% shown meanwhile)");
    predict(576, 384, 150000);
    ASSERT_EQ(session.results.size(), 2u);
    session.resultDone(ComparedSizes{1920, 1280, 576, 384});
    EXPECT_EQ(ChildTextStarting(compare, L"Result at"),
              L"Result at 30%: 150,000 bytes (predicted)");
}

using pixcinch::testing::Unescaped;

class SeveralWindowTest : public MainWindowTest {
protected:
    SeveralWindowTest() {
        platform.env.separator = '\\';
        thresholds.ResizePercent = 50;  // as the settings' default gives it
        // These tests size by the percentage; one option button switches.
        WriteSeveralSetting(platform.settings(), SeveralSetting::SizeBy, kSizeByPercent);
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
                    PredictedRun{asked[i]->percent * 10,
                                 asked[i]->percent * 7,
                                 std::int64_t(100) * asked[i]->percent * asked[i]->percent,
                                 {}});
    }
};

TEST_F(SeveralWindowTest, TheTableBecomesAListOfColumnsABarAndButtons) {
    SeveralWindow window(nullptr, platform, thresholds, {});
    for (const ControlDesign& row : SeveralWindowDesign().controls)
        if (row.kind != ControlKind::Menu && row.kind != ControlKind::MenuItem) {
            EXPECT_NE(window.control(row.name), nullptr) << row.name;
        }
    // The Edit menu in the window's menu bar.
    wchar_t edit[16] = {};
    GetMenuStringW(GetMenu(window.hwnd()), 0, edit, 16, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(edit), L"E&dit");
    EXPECT_EQ(WindowText(window.hwnd()), L"Shrink Several Pictures");
    const HWND header =
        reinterpret_cast<HWND>(SendMessageW(window.control("lstPictures"), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 8);
    // The option buttons choose how the pictures are sized.
    EXPECT_EQ(SendMessageW(window.control("optPercent"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(window.control("txtSide")));
    window.Show(SW_HIDE);
    SendMessageW(window.control("optSide"), BM_CLICK, 0, 0);
    EXPECT_TRUE(window.presenter().BySide());
    EXPECT_TRUE(IsWindowEnabled(window.control("txtSide")));
    EXPECT_FALSE(IsWindowEnabled(window.control("sldPercent")));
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

    // The message of 2 x 100 x 30^2 bytes fits the limit exactly; 31 % does not.
    const std::int64_t message = MessageBytes(
        {{"canon-1920x1280-q98.jpg", 90'000}, {"olympus-2560x1600-444-q75.jpg", 90'000}});
    const std::string decimals = std::to_string(message % 1'000'000);
    const std::string typed = std::to_string(message / 1'000'000) + "," +
                              std::string(6 - decimals.size(), '0') + decimals;
    const HWND limit = window.control("txtLimit");
    for (const char c : typed)
        SendMessageW(limit, WM_CHAR, WPARAM(c), 0);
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

// A file that is no picture keeps its row, with its reason in a column of its
// own.
TEST_F(SeveralWindowTest, AnUnreadableFileSaysWhyInItsOwnColumn) {
    const std::wstring notes = Widen(work / "notes.jpg");
    const HANDLE file = CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, "shopping list", 13, &written, nullptr);
    CloseHandle(file);
    SeveralWindow window(nullptr, platform, thresholds, {Narrow(notes)});
    window.Show(SW_HIDE);
    platform.work.FinishAll();
    const HWND list = window.control("lstPictures");
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(ListText(list, 0, 1), L"");
    const std::wstring reason = ListText(list, 0, 7);
    EXPECT_FALSE(reason.empty());
}

// A row's thumbnail is an image of the list's own image list, made from the
// editor's rows at the room asked for; a row still without one shows the
// blank image, and two rows never share a picture's image.
TEST_F(SeveralWindowTest, ARowShowsItsThumbnailFromTheEditorsRows) {
    const std::vector<std::string> photos{Photo("cmyk-150x103-adobe.jpg"),
                                          Photo("canon-1920x1280-q98.jpg")};
    SeveralWindow window(nullptr, platform, thresholds, photos);
    window.Show(SW_HIDE);
    platform.work.FinishAll();
    auto& asked = platform.pictures.previews;
    ASSERT_EQ(asked.size(), 2u);
    const HWND list = window.control("lstPictures");
    const auto images =
        reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    int side = 0, high = 0;
    ImageList_GetIconSize(images, &side, &high);
    EXPECT_EQ(asked[0]->maxWidth, side);
    EXPECT_EQ(asked[0]->maxHeight, high);
    asked[1]->done(fakes::FakePictureViewer::Grey(side, side / 2));
    const auto image = [&](int row) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    };
    EXPECT_EQ(image(0), 0);
    EXPECT_GT(image(1), 0);
    EXPECT_EQ(ImageList_GetImageCount(images), 2);
}

// A window's pixels as it paints itself, for reading back what it shows.
class Snapshot {
public:
    explicit Snapshot(HWND window) {
        RECT client{};
        GetClientRect(window, &client);
        m_size = SIZE{client.right, client.bottom};
        const HDC screen = GetDC(window);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, m_size.cx, m_size.cy);
        ReleaseDC(window, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc),
                     PRF_CLIENT | PRF_ERASEBKGND);
    }
    ~Snapshot() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // Text and outlines: dark whatever the font's smoothing.
    bool Dark(int x, int y) const {
        const COLORREF c = At(x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110;
    }
    // The rightmost column of `box` holding a pixel that `wanted` picks, or -1.
    template <typename Pick>
    int Rightmost(RECT box, Pick wanted) const {
        for (int x = std::min<int>(box.right, m_size.cx) - 1; x >= box.left; --x)
            for (int y = box.top; y < std::min<int>(box.bottom, m_size.cy); ++y)
                if (wanted(x, y))
                    return x;
        return -1;
    }

private:
    SIZE m_size{};
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

SIZE TextSize(HWND control, const std::wstring& text, UINT format = DT_NOPREFIX) {
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT box{};
    DrawTextW(dc, text.c_str(), int(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{box.right, box.bottom};
}

BuiltWindow::ListCellLook Cell(std::string text, IndicatorColor color = IndicatorColor::Unset,
                               std::string tip = {}) {
    BuiltWindow::ListCellLook cell;
    cell.text = std::move(text);
    cell.color = color;
    cell.tip = std::move(tip);
    return cell;
}

void ChangeDpi(const BuiltWindow& window, unsigned dpi) {
    RECT outer{};
    GetWindowRect(window.hwnd(), &outer);
    SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&outer));
}

// In a prefix set to another scaling, the window starts at its DPI.
TEST_F(SeveralWindowTest, StartsAtTheSystemsDpi) {
    const char* wanted = std::getenv("PIXCINCH_WINE_DPI");
    if (wanted == nullptr)
        GTEST_SKIP() << "the prefix keeps its own DPI";
    SeveralWindow window(nullptr, platform, thresholds, {});
    EXPECT_EQ(DpiOf(window.hwnd()), unsigned(std::atoi(wanted)));
}

// At 100 % and 150 %, a label with a buddy draws its caption with the
// mnemonic underlined and no "&", whole; Alt and its letter puts the keyboard
// in the buddy.
TEST_F(SeveralWindowTest, LabelsShowTheirMnemonicsWholeAndAltWithTheLetterReachesTheBuddy) {
    for (const unsigned dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        SeveralWindow window(nullptr, platform, thresholds, {});
        ChangeDpi(window, dpi);
        window.Show(SW_SHOWNORMAL);
        SetForegroundWindow(window.hwnd());
        for (const ControlDesign& row : SeveralWindowDesign().controls) {
            if (row.buddy.empty())
                continue;
            SCOPED_TRACE(row.name);
            const HWND label = window.control(row.name);
            const std::wstring caption = Widen(row.caption);
            // The ink ends where the caption without its "&" ends, not an "&" later.
            const int shown = TextSize(label, caption, 0).cx;
            const int literal = TextSize(label, caption).cx;
            ASSERT_GT(literal, shown + 2);
            const Snapshot pixels(label);
            RECT box{};
            GetClientRect(label, &box);
            const int ink = pixels.Rightmost(box, [&](int x, int y) { return pixels.Dark(x, y); });
            EXPECT_GT(ink, shown - 4);
            EXPECT_LT(ink, shown + 1);
            EXPECT_GE(box.right, shown);

            const std::size_t mark = caption.find(L'&');
            MSG alt{};
            alt.hwnd = label;
            alt.message = WM_SYSCHAR;
            alt.wParam = WPARAM(towlower(caption[mark + 1]));
            BuiltWindow::Dispatch(alt);
            EXPECT_EQ(GetFocus(), window.control(row.buddy));
        }
    }
}

// At 100 % and 150 %, a byte count of eight digits shows whole beside its
// circle, every heading is whole, and a long reason in a number's column
// leaves every column in view, cut itself and whole in its cell's tip.
TEST_F(SeveralWindowTest, CirclesLeaveEveryDigitInSightAndNumbersKeepTheirColumns) {
    const std::string reason =
        "\"Z:\\tmp\\unreadable.jpg\" cannot be measured. The file is not a JPEG picture.";
    for (const unsigned dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        SeveralWindow window(nullptr, platform, thresholds, {});
        ChangeDpi(window, dpi);
        window.Show(SW_SHOWNORMAL);
        const HWND list = window.control("lstPictures");
        const IndicatorColor red = IndicatorColor::Red;
        window.SetListRowCount("lstPictures", 2);
        window.SetListRow(
            "lstPictures", 0,
            {Cell("big.jpg"), Cell("6000", red), Cell("4000", red), Cell("18,067,178", red),
             Cell("3000", red), Cell("2000", red), Cell("88,888,888", red)},
            false);
        window.SetListRow("lstPictures", 1,
                          {Cell("unreadable.jpg"), Cell(reason, IndicatorColor::Unset, reason)},
                          true);
        UpdateWindow(list);

        const Snapshot pixels(list);
        const std::optional<Rgb> fill = FillColor(red);
        const auto isFill = [&](int x, int y) {
            return pixels.At(x, y) == RGB(fill->red, fill->green, fill->blue);
        };
        for (const int column : {3, 6}) {
            SCOPED_TRACE(column);
            RECT cell{};
            cell.top = column;
            cell.left = LVIR_BOUNDS;
            SendMessageW(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
            const int circle = pixels.Rightmost(cell, isFill);
            ASSERT_GT(circle, cell.left);
            // The text's ink, right of the circle and its outline, is as wide as the text.
            const int end = pixels.Rightmost(
                cell, [&](int x, int y) { return x > circle + 1 && pixels.Dark(x, y); });
            const int width = TextSize(list, ListText(list, 0, column)).cx;
            EXPECT_GE(end + 1 - width, circle + 1) << "the circle covers the first digit";
        }

        const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        RECT client{};
        GetClientRect(list, &client);
        int sum = 0;
        for (int column = 0; column < 7; ++column) {
            wchar_t heading[64] = {};
            HDITEMW item{};
            item.mask = HDI_TEXT;
            item.pszText = heading;
            item.cchTextMax = 64;
            SendMessageW(header, HDM_GETITEMW, WPARAM(column), reinterpret_cast<LPARAM>(&item));
            const int width = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
            EXPECT_GE(width, TextSize(list, heading).cx + MulDiv(12, int(dpi), 96)) << heading;
            sum += width;
        }
        EXPECT_LE(sum, client.right);
        EXPECT_LT(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), TextSize(list, Widen(reason)).cx);
    }
}

// The window is made larger: the list takes the room, the buttons keep to
// the bottom (Close to the corner); Delete in the list removes the selection.
TEST_F(SeveralWindowTest, TheListTakesTheRoomAndDeleteRemovesTheSelectedRows) {
    std::vector<std::string> chosen;
    for (const char* name : {"canon-1920x1280-q98.jpg", "olympus-2560x1600-444-q75.jpg"})
        chosen.push_back(Photo(name));
    SeveralWindow window(nullptr, platform, thresholds, chosen);
    window.Show(SW_SHOWNORMAL);
    platform.work.FinishAll();
    const HWND main = window.hwnd();
    EXPECT_TRUE(GetWindowLongPtrW(main, GWL_STYLE) & WS_THICKFRAME);
    const HWND list = window.control("lstPictures");
    const RECT listBefore = InClient(main, list);
    const RECT addBefore = InClient(main, window.control("cmdAdd"));
    const RECT closeBefore = InClient(main, window.control("cmdClose"));
    RECT outer{};
    GetWindowRect(main, &outer);
    SetWindowPos(main, nullptr, 0, 0, outer.right - outer.left + 200,
                 outer.bottom - outer.top + 150, SWP_NOMOVE | SWP_NOZORDER);
    const RECT listAfter = InClient(main, list);
    EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 200);
    EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 150);
    EXPECT_EQ(InClient(main, window.control("cmdAdd")).top, addBefore.top + 150);
    EXPECT_EQ(InClient(main, window.control("cmdAdd")).left, addBefore.left);
    EXPECT_EQ(InClient(main, window.control("cmdClose")).left, closeBefore.left + 200);

    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
    SetFocus(list);
    SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(ListText(list, 0, 0), L"olympus-2560x1600-444-q75.jpg");
}

// On a laptop's 1366 x 768 screen at 150 % and 200 %, the window keeps to the
// work area with every button in sight or scrolled into it, its list giving
// up rows first.
// (ctest runs this on such a screen; on a smaller one, it only keeps to the
// work area.)
TEST_F(SeveralWindowTest, OnALaptopsScreenEveryButtonStaysInSight) {
    const bool laptop =
        GetSystemMetrics(SM_CXSCREEN) == 1366 && GetSystemMetrics(SM_CYSCREEN) == 768;
    for (const unsigned dpi : {144u, 192u}) {
        SCOPED_TRACE(dpi);
        SeveralWindow window(nullptr, platform, thresholds, {});
        ChangeDpi(window, dpi);
        window.Show(SW_SHOWNOACTIVATE);
        const HWND main = window.hwnd();
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT outer{};
        GetWindowRect(main, &outer);
        EXPECT_TRUE(Inside(outer, monitor.rcWork));
        if (!laptop)
            continue;
        RECT client{};
        GetClientRect(main, &client);
        // The list gave up rows rather than the window scrolling up and down;
        // at 200 % the layout is a little wider than the screen, and what is
        // right of it scrolls into sight.
        EXPECT_FALSE(GetWindowLongPtrW(main, GWL_STYLE) & WS_VSCROLL);
        for (const char* button :
             {"cmdAdd", "cmdRemove", "cmdShrinkAll", "cmdSendAll", "cmdClose"}) {
            const HWND control = window.control(button);
            if (!Inside(InClient(main, control), client))
                SendMessageW(main, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
            EXPECT_TRUE(Inside(InClient(main, control), client)) << button;
            SendMessageW(main, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
        }
    }
}

// A name shows as typed: its '&' is no mnemonic in any label that can hold
// it (a label naming a field keeps its own mnemonic), and a character that would turn the text
// round is written out.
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
            lstrcmpiW(windowClass, L"Static") == 0 && row.kind == ControlKind::Label &&
            row.buddy.empty()) {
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
