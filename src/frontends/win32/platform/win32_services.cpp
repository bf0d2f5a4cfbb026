#include "frontends/win32/platform/win32_services.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <commdlg.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <sstream>
#include <thread>

#include "core/platform/app_info.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_process.h"

namespace pixcinch::win32 {

// --- File dialogs -------------------------------------------------------------------

std::wstring DialogFilter(const std::string& filter) {
    std::wstring parts = Widen(filter);
    if (parts.empty())
        return std::wstring();
    for (wchar_t& c : parts)
        if (c == L'|')
            c = L'\0';
    parts.push_back(L'\0');
    parts.push_back(L'\0');
    return parts;
}

std::optional<std::string> CommonFileDialog::Ask(Mode mode) {
    // Long paths fit; the dialog starts at the current picture.
    std::wstring file = Widen(FileName());
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
    const std::wstring filter = DialogFilter(Filter());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    // The flags as the program set them; the program asks about replacing a
    // file itself and adds no extension to a typed name. The current folder
    // of the process stays where it was.
    dialog.Flags = DWORD(Flags()) | OFN_EXPLORER | OFN_NOCHANGEDIR;
    const BOOL chosen = mode == Mode::Open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
    if (!chosen)
        return std::nullopt;
    return Narrow(file.c_str());
}

// --- Message boxes and the clipboard ------------------------------------------------------

int Win32MessageBoxes::ShowMessage(const std::string& text, int code, const std::string& title) {
    const std::string caption = title.empty() ? AppInfo::AppTitle() : title;
    return MessageBoxW(GetActiveWindow(), Widen(text).c_str(), Widen(caption).c_str(), UINT(code));
}

void Win32Clipboard::ClipboardClear() {
    if (!OpenClipboard(GetActiveWindow()))
        return;
    EmptyClipboard();
    CloseClipboard();
}

void Win32Clipboard::ClipboardSetText(const std::string& text) {
    const std::wstring wide = Widen(text);
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr)
        return;
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(GetActiveWindow())) {
        GlobalFree(memory);
        return;
    }
    // Setting replaces what this format held; other formats stay as the
    // presenter left them.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
        GlobalFree(memory);
    CloseClipboard();
}

// --- The editor -------------------------------------------------------------------------

namespace {

// The editor's channel as the core knows it: the pipe channel's answers,
// handed over on the window thread.
class QueuedEditorChannel final : public pixcinch::EditorChannel {
public:
    QueuedEditorChannel(EventQueue& queue, std::shared_ptr<win32::EditorChannel> inner)
        : m_inner(std::move(inner)) {
        m_inner->SetAnswerHandler([this](const std::string& line) { Answer(line); });
        m_inner->SetExitHandler([this](const std::string& how) { Exited(how); });
        std::weak_ptr<win32::EditorChannel> weak = m_inner;
        m_inner->WhenPending([&queue, weak] {
            queue.Post([weak] {
                if (const std::shared_ptr<win32::EditorChannel> channel = weak.lock())
                    channel->DeliverPending();
            });
        });
    }
    ~QueuedEditorChannel() override { m_inner->Stop(); }

    void Send(const std::string& record) override { m_inner->Send(record); }
    void Stop() override { m_inner->Stop(); }
    bool IsRunning() const override { return m_inner->IsRunning(); }

private:
    std::shared_ptr<win32::EditorChannel> m_inner;
};

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Runs the editor's prediction on a thread of its own and hands the answer
// to the window thread. Dropping the job ends the editor; the answer of a
// dropped job is never delivered.
class PipePredictionJob final : public PredictionJob {
public:
    PipePredictionJob(EventQueue& queue, std::function<void(const Result<PredictedRun>&)> done)
        : m_queue(queue), m_state(std::make_shared<State>()) {
        m_state->done = std::move(done);
    }
    ~PipePredictionJob() override {
        m_state->dropped = true;
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
            if (m_process)
                TerminateProcess(m_process.get(), 1);
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    void Start(std::string program, std::vector<std::string> arguments) {
        m_thread =
            std::thread([this, program = std::move(program), arguments = std::move(arguments)] {
                Deliver(Run(program, arguments));
            });
    }

private:
    struct State {
        bool dropped = false;  // touched on the window thread only
        std::function<void(const Result<PredictedRun>&)> done;
    };

    Result<PredictedRun> Run(const std::string& program,
                             const std::vector<std::string>& arguments) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return Status::Failure("the image editor could not be started: " + LastErrorMessage());
        UniqueHandle ours(readEnd);
        UniqueHandle theirs(writeEnd);
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                     nullptr));

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nul.get();
        startup.hStdOutput = writeEnd;
        startup.hStdError = nul.get();
        PROCESS_INFORMATION started{};
        std::wstring commandLine = CommandLine(program, arguments);
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return Status::Failure("cancelled");
            if (!CreateProcessW(Widen(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                                &startup, &started))
                return Status::Failure("the image editor could not be started: " +
                                       LastErrorMessage());
            CloseHandle(started.hThread);
            m_process.reset(started.hProcess);
        }
        theirs.reset();  // the read ends when the editor does

        std::string answer;
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            answer.append(buffer, got);
        WaitForSingleObject(started.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(started.hProcess, &code);
        if (code >= 0xC0000000u)
            return Status::Failure("the image editor stopped unexpectedly");
        return ParsePrediction(answer);
    }

    void Deliver(const Result<PredictedRun>& result) {
        m_queue.Post([state = m_state, result] {
            if (!state->dropped && state->done)
                std::exchange(state->done, nullptr)(result);
        });
    }

    EventQueue& m_queue;
    std::shared_ptr<State> m_state;
    std::mutex m_mutex;
    bool m_cancelled = false;
    UniqueHandle m_process;
    std::thread m_thread;
};

}  // namespace

Result<PredictedRun> ParsePrediction(const std::string& answer) {
    std::string line = answer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (line.rfind("error: ", 0) == 0)
        return Status::Failure(line.substr(7));
    std::istringstream fields(line);
    PredictedRun run;
    std::string rest;
    if (!(fields >> run.width >> run.height >> run.bytes) || (fields >> rest))
        return Status::Failure("the image editor gave no usable answer");
    return run;
}

std::string Win32EditorLauncher::Program() const {
    for (const std::string& candidate : m_candidates) {
        const DWORD attributes = GetFileAttributesW(Widen(candidate).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return candidate;
    }
    return std::string();
}

Result<std::shared_ptr<pixcinch::EditorChannel>> Win32EditorLauncher::StartEditor() {
    const std::string program = Program();
    if (program.empty())
        return Status::Failure("The image editor \"" +
                               (m_candidates.empty() ? std::string() : m_candidates.back()) +
                               "\" was not found");
    Result<std::shared_ptr<win32::EditorChannel>> started =
        PipeEditorLauncher(program).StartEditor();
    if (!started)
        return started.status();
    return std::shared_ptr<pixcinch::EditorChannel>(
        std::make_shared<QueuedEditorChannel>(m_queue, started.Take()));
}

std::unique_ptr<PredictionJob> Win32EditorLauncher::StartPrediction(
    const std::string& picture, int percent, const std::string& scratchFolder,
    std::function<void(const Result<PredictedRun>&)> done) {
    auto job = std::make_unique<PipePredictionJob>(m_queue, std::move(done));
    job->Start(Program(), {"--predict", std::to_string(percent), picture, scratchFolder});
    return job;
}

// --- The Recycle Bin and mail ---------------------------------------------------------

Result<std::string> RecycleBin::KeepInTrash(const std::string& path) {
    // A copy under the same name, in a new folder beside the picture (on the
    // same drive, so in the same Recycle Bin), goes to the bin; the picture
    // itself stays whole where it is until its replacement takes its place.
    // Restored, the copy comes back into a folder whose name says what it is.
    const std::wstring original = Widen(path);
    const std::size_t slash = original.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : original.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? original : original.substr(slash + 1);
    std::wstring holder;
    for (int attempt = 1; attempt <= 100 && holder.empty(); ++attempt) {
        std::wstring candidate = folder + L"\\Replaced by Pixcinch";
        if (attempt > 1)
            candidate += L" (" + std::to_wstring(attempt) + L")";
        // Only a folder made here and now: nothing of the user's is ever touched.
        if (CreateDirectoryW(candidate.c_str(), nullptr))
            holder = candidate;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (holder.empty())
        return Status::Failure("no copy could be made beside \"" + path +
                               "\": " + LastErrorMessage());
    const std::wstring copy = holder + L"\\" + name;
    if (!CopyFileW(original.c_str(), copy.c_str(), TRUE)) {
        const std::string why = LastErrorMessage();
        RemoveDirectoryW(holder.c_str());
        return Status::Failure("no copy of \"" + path + "\" could be made: " + why);
    }
    std::wstring from = copy;
    from.push_back(L'\0');  // the list of files ends with a second NUL
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // A drive without a Recycle Bin asks before deleting for good.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT;
    const int failed = SHFileOperationW(&operation);
    const bool recycled = failed == 0 && !operation.fAnyOperationsAborted;
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(holder.c_str());
    if (!recycled)
        return Status::Failure("the Recycle Bin did not take a copy of \"" + path + "\"");
    return "the Recycle Bin (restored, it goes to " + Narrow(holder) + ")";
}

void RecycleBin::Withdraw(const std::string&) {
    // A copy in the bin that was not needed does no harm; the user may empty it.
}

void NoMail::ComposeWithAttachment(const std::string&,
                                   std::function<void(const std::string& reason)> failed) {
    m_queue.Post([failed = std::move(failed)] {
        failed("this version of Pixcinch for Windows does not start a mail program");
    });
}

}  // namespace pixcinch::win32
