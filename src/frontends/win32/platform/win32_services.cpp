#include "frontends/win32/platform/win32_services.h"

#include "core/platform/editor_runner.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <commdlg.h>
#include <mapi.h>
#include <objbase.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <sstream>
#include <thread>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/one_answer.h"
#include "core/editor_protocol/predict_reader.h"
#include "core/editor_protocol/runner_prediction.h"
#include "core/editor_protocol/session_reader.h"
#include "core/platform/app_info.h"
#include "core/platform/shown_name.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_sandboxed_process.h"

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

std::wstring DialogStartFolder(const std::string& fileName) {
    const std::wstring current = Widen(fileName);
    const std::size_t slash = current.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        return current.substr(0, slash);
    PWSTR pictures = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &pictures)))
        folder = pictures;
    CoTaskMemFree(pictures);
    return folder;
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
    const std::wstring start = DialogStartFolder(FileName());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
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
// handed over on the window thread, each checked by the core's reader.
class QueuedEditorChannel final : public pixcinch::EditorChannel {
public:
    QueuedEditorChannel(EventQueue& queue, std::shared_ptr<win32::EditorChannel> inner)
        : m_inner(std::move(inner)) {
        m_inner->SetAnswerHandler([this](const std::string& line) { Read(line); });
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

    void Send(const std::string& record) override {
        m_reader.Asked();
        m_inner->Send(record);
    }
    void Stop() override { m_inner->Stop(); }
    bool IsRunning() const override { return m_inner->IsRunning(); }

private:
    void Read(const std::string& line) {
        const editor_protocol::SessionReader::Read read = m_reader.Add(line + '\n');
        for (const std::string& answer : read.answers)
            Answer(answer);
        if (read.failure) {
            m_inner->Stop();
            Exited(editor_protocol::FailureReason(*read.failure));
        }
    }

    std::shared_ptr<win32::EditorChannel> m_inner;
    editor_protocol::SessionReader m_reader;
};

// What the pipe channel may hold of a session's answers.
ChannelLimits SessionChannelLimits(const editor_protocol::AnswerLimits& session) {
    ChannelLimits limits;
    limits.maxLineBytes = session.maxBytes;
    limits.ended = editor_protocol::FailureReason(editor_protocol::EditorFailure::TooMuchOutput);
    return limits;
}

}  // namespace

std::string Win32EditorLauncher::Program() const {
    for (const std::string& candidate : m_candidates) {
        const DWORD attributes = GetFileAttributesW(Widen(candidate).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return candidate;
    }
    return std::string();
}

Result<std::shared_ptr<pixcinch::EditorChannel>> Win32EditorLauncher::StartEditor(
    const std::string& picture, const std::string& workFolder) {
    const std::string program = Program();
    if (program.empty())
        return Status::Failure(
            EditorNotFound(m_candidates.empty() ? std::string() : m_candidates.back()));
    Result<std::shared_ptr<win32::EditorChannel>> started =
        PipeEditorLauncher(program, SessionChannelLimits(m_limits.session))
            .StartEditor(editor_protocol::SessionArguments(picture, workFolder, detailsRule()),
                         workFolder);
    if (!started)
        return started.status();
    return std::shared_ptr<pixcinch::EditorChannel>(
        std::make_shared<QueuedEditorChannel>(m_queue, started.Take()));
}

std::unique_ptr<PredictionJob> Win32EditorLauncher::StartPrediction(
    const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
    std::function<void(const Result<PredictedRun>&)> done) {
    // Refused, the label leaves the editor unable to write: its answer says so.
    (void)AllowLowIntegrityWrites(scratchFolder);
    return editor_protocol::StartPredictionOver(
        m_runner, m_background, m_limits.predict,
        editor_protocol::PredictArguments(target, picture, scratchFolder, detailsRule()),
        std::move(done));
}

Result<std::string> Win32EditorLauncher::MeasureInEditor(const std::string& picture) {
    const std::string program = Program();
    if (program.empty())
        return Status::Failure(
            EditorNotFound(m_candidates.empty() ? std::string() : m_candidates.back()));
    // Its own runner: this is called from any thread, and each start stands alone.
    PipeEditorRunner runner({program});
    return editor_protocol::RunForAnswer(runner, editor_protocol::MeasureArguments(picture),
                                         m_limits.measure);
}

Result<std::string> Win32EditorLauncher::ClipboardPicturesInEditor(const std::string& picture,
                                                                   const std::string& folder) {
    const std::string program = Program();
    if (program.empty())
        return Status::Failure(
            EditorNotFound(m_candidates.empty() ? std::string() : m_candidates.back()));
    // Refused, the label leaves the editor unable to write: its answer says so.
    (void)AllowLowIntegrityWrites(folder);
    // Its own runner: this is called off the event thread, and each start stands alone.
    PipeEditorRunner runner({program});
    return editor_protocol::RunForAnswer(
        runner, editor_protocol::ClipboardArguments(picture, folder), m_limits.clipboard);
}

// --- The Recycle Bin ------------------------------------------------------------------

namespace {

// "photo (replaced).jpg", then "photo (replaced 2).jpg"... beside the picture.
std::wstring ReplacedName(const std::wstring& name, int attempt) {
    const std::size_t dot = name.find_last_of(L'.');
    const bool extension = dot != std::wstring::npos && dot > 0;
    const std::wstring stem = extension ? name.substr(0, dot) : name;
    const std::wstring tail = extension ? name.substr(dot) : std::wstring();
    return stem + L" (replaced" + (attempt > 1 ? L" " + std::to_wstring(attempt) : L"") + L")" +
           tail;
}

}  // namespace

Result<std::string> RecycleBin::KeepInTrash(const std::string& path) {
    // A copy beside the picture, under its name with " (replaced)" added,
    // goes to the bin (the same drive, so the same Recycle Bin); the picture
    // itself stays whole where it is until its replacement takes its place.
    // Restored, the copy comes back beside the new picture.
    const std::wstring original = Widen(path);
    const std::size_t slash = original.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : original.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? original : original.substr(slash + 1);
    std::wstring copy;
    for (int attempt = 1; attempt <= 100 && copy.empty(); ++attempt) {
        const std::wstring candidate = folder + L"\\" + ReplacedName(name, attempt);
        // Only a file made here and now: nothing of the user's is ever touched.
        if (CopyFileW(original.c_str(), candidate.c_str(), TRUE))
            copy = candidate;
        else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (copy.empty())
        return Status::Failure("no copy of \"" + ShownName(path) +
                               "\" could be made: " + LastErrorMessage());
    std::wstring from = copy;
    from.push_back(L'\0');  // the list of files ends with a second NUL
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // A drive without a Recycle Bin asks before deleting for good.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT;
    const int failed = SHFileOperationW(&operation);
    const bool recycled = failed == 0 && !operation.fAnyOperationsAborted;
    if (!recycled) {
        DeleteFileW(copy.c_str());
        return Status::Failure("the Recycle Bin did not take a copy of \"" + ShownName(path) +
                               "\"");
    }
    return Narrow(copy);
}

std::string RecycleBin::Describe(const std::string& kept) const {
    const std::size_t slash = kept.find_last_of("\\/");
    return "the Recycle Bin as \"" + kept.substr(slash == std::string::npos ? 0 : slash + 1) +
           "\"; restored, it comes back beside the new one.";
}

void RecycleBin::Withdraw(const std::string&) {
    // A copy in the bin that was not needed does no harm; the user may empty it.
}

// --- Mail -----------------------------------------------------------------------------

namespace {

// The Unicode forms of Simple MAPI, which MinGW's mapi.h lacks; laid out as
// mapi32.dll takes them.
struct MapiFileDescW {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    PWSTR lpszPathName;
    PWSTR lpszFileName;
    PVOID lpFileType;
};
struct MapiRecipDescW {
    ULONG ulReserved;
    ULONG ulRecipClass;
    PWSTR lpszName;
    PWSTR lpszAddress;
    ULONG ulEIDSize;
    PVOID lpEntryID;
};
struct MapiMessageW {
    ULONG ulReserved;
    PWSTR lpszSubject;
    PWSTR lpszNoteText;
    PWSTR lpszMessageType;
    PWSTR lpszDateReceived;
    PWSTR lpszConversationID;
    FLAGS flFlags;
    MapiRecipDescW* lpOriginator;
    ULONG nRecipCount;
    MapiRecipDescW* lpRecips;
    ULONG nFileCount;
    MapiFileDescW* lpFiles;
};
using SendMailW = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessageW*, FLAGS, ULONG);

// Not placed in the text of the message: attached at its end.
constexpr ULONG kNoPosition = ULONG(-1);

// The mail program may put up windows of its own on this thread.
struct ComApartment {
    ComApartment() : ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (ok)
            CoUninitialize();
    }
    bool ok;
};

}  // namespace

std::string MapiFailure(unsigned long code) {
    switch (code) {
        case SUCCESS_SUCCESS:
        case MAPI_USER_ABORT:  // the user closed the message: nothing to say
            return {};
        case MAPI_E_LOGIN_FAILURE:
            return "the mail program could not log on to your mail account";
        case MAPI_E_NOT_SUPPORTED:
            return "no mail program is set up";
        case MAPI_E_ATTACHMENT_NOT_FOUND:
            return "the picture was not found";
        case MAPI_E_ATTACHMENT_OPEN_FAILURE:
            return "the mail program could not open the picture";
        case MAPI_E_INSUFFICIENT_MEMORY:
            return "the mail program ran out of memory";
        default:
            return "the mail program failed (MAPI error " + std::to_string(code) + ")";
    }
}

std::optional<std::string> ToAnsiCodePage(const std::wstring& text) {
    if (text.empty())
        return std::string();
    // No best fit: a character without its exact twin must not become a
    // look-alike that names another file.
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                         int(text.size()), nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy)
        return std::nullopt;
    std::string ansi(std::size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), ansi.data(),
                        size, nullptr, &lossy);
    // Code pages where the default character is not the whole story (UTF-8
    // has none): the text must come back as it went.
    std::wstring back(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size,
                                           back.data(), int(back.size()));
    if (lossy || length != int(text.size()) || back != text)
        return std::nullopt;
    return ansi;
}

// The attachments' full paths and the names the message shows them by.
struct Attachments {
    std::vector<std::wstring> paths;
    std::vector<std::wstring> names;
};

Attachments AttachmentsOf(const std::vector<std::string>& paths) {
    Attachments files;
    for (const std::string& path : paths) {
        files.paths.push_back(Widen(path));
        const std::wstring& file = files.paths.back();
        const std::size_t slash = file.find_last_of(L"\\/");
        files.names.push_back(slash == std::wstring::npos ? file : file.substr(slash + 1));
    }
    return files;
}

ULONG SendWide(SendMailW send, Attachments& files, FLAGS flags) {
    std::vector<MapiFileDescW> attachments(files.paths.size());
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        attachments[i].nPosition = kNoPosition;
        attachments[i].lpszPathName = files.paths[i].data();
        attachments[i].lpszFileName = files.names[i].data();
    }
    MapiMessageW message{};
    message.nFileCount = ULONG(attachments.size());
    message.lpFiles = attachments.data();
    return send(0, 0, &message, flags, 0);
}

// Through the ANSI call, when every path converts exactly; else nothing.
std::optional<ULONG> SendAnsi(LPMAPISENDMAIL send, const Attachments& files, FLAGS flags) {
    std::vector<std::string> paths;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files.paths.size(); ++i) {
        std::optional<std::string> path = ToAnsiCodePage(files.paths[i]);
        std::optional<std::string> name = ToAnsiCodePage(files.names[i]);
        if (!path || !name)
            return std::nullopt;
        paths.push_back(std::move(*path));
        names.push_back(std::move(*name));
    }
    std::vector<MapiFileDesc> attachments(paths.size());
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        attachments[i].nPosition = kNoPosition;
        attachments[i].lpszPathName = paths[i].data();
        attachments[i].lpszFileName = names[i].data();
    }
    MapiMessage message{};
    message.nFileCount = ULONG(attachments.size());
    message.lpFiles = attachments.data();
    return send(0, 0, &message, flags, 0);
}

std::string ComposeWithMapi(const std::vector<std::string>& paths) {
    // Only the system's own mapi32.dll, never one planted beside the program
    // or in the current folder; it hands over to the default mail program.
    // Loaded once and kept: a mail program's provider may have work of its
    // own still running when a call returns.
    static const HMODULE mapi =
        LoadLibraryExW(L"mapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (mapi == nullptr)
        return "the mail support of Windows (mapi32.dll) is missing";
    // Through void*: a FARPROC is no function pointer of the right type.
    const auto sendWide =
        reinterpret_cast<SendMailW>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMailW")));
    const auto sendAnsi = reinterpret_cast<LPMAPISENDMAIL>(
        reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMail")));
    if (sendWide == nullptr && sendAnsi == nullptr)
        return "the mail support of Windows (mapi32.dll) cannot send messages";

    Attachments files = AttachmentsOf(paths);
    const ComApartment apartment;
    // The mail program's window may come to the front over ours.
    AllowSetForegroundWindow(ASFW_ANY);
    // No parent window: the program stays usable while the message is
    // written, and the compose window is the mail program's own. Every file
    // goes in the one message.
    const FLAGS flags = MAPI_DIALOG | MAPI_LOGON_UI;
    if (sendWide != nullptr)
        return MapiFailure(SendWide(sendWide, files, flags));
    const std::optional<ULONG> code = SendAnsi(sendAnsi, files, flags);
    if (!code)
        return "the mail program takes only names written in the system's code page, "
               "and the picture's folder or name has other characters";
    return MapiFailure(*code);
}

MapiMail::MapiMail(EventQueue& queue, std::function<void()> settled)
    : m_link(std::make_shared<Link>()), m_settled(std::move(settled)) {
    m_link->queue = &queue;
}

MapiMail::~MapiMail() {
    // Calls still open post nothing once the queue may be gone.
    std::lock_guard lock(m_link->mutex);
    m_link->queue = nullptr;
}

void MapiMail::ComposeWithAttachments(const std::vector<std::string>& paths,
                                      std::function<void(const std::string& reason)> failed) {
    // Detached: the compose window may stay open past the end of the program,
    // and nothing waits for it.
    std::thread([link = m_link, paths, failed = std::move(failed), settled = m_settled] {
        const std::string reason = ComposeWithMapi(paths);
        std::lock_guard lock(link->mutex);
        if (link->queue == nullptr)
            return;
        link->queue->Post([reason, failed, settled] {
            if (!reason.empty())
                failed(reason);
            if (settled)
                settled();
        });
    }).detach();
}

// --- Several files, and a folder -----------------------------------------------------

std::vector<std::string> ChosenFiles(const std::wstring& buffer) {
    std::vector<std::wstring> parts;
    for (std::size_t start = 0; start < buffer.size() && buffer[start] != L'\0';) {
        const std::size_t end = buffer.find(L'\0', start);
        parts.push_back(buffer.substr(start, end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    std::vector<std::string> chosen;
    if (parts.size() == 1)
        chosen.push_back(Narrow(parts.front()));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::wstring& folder = parts.front();
        const bool endsInSlash =
            !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
        chosen.push_back(Narrow(folder + (endsInSlash ? L"" : L"\\") + parts[i]));
    }
    return chosen;
}

std::vector<std::string> CommonFileDialog::AskOpenFiles(const std::string& filter) {
    // Room for many long names at once.
    std::wstring files(1 << 20, L'\0');
    const std::wstring filters = DialogFilter(filter);
    const std::wstring folder = DialogStartFolder(FileName());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filters.empty() ? nullptr : filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = files.data();
    dialog.nMaxFile = DWORD(files.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = L"Open Pictures";
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                   OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return {};
    return ChosenFiles(files);
}

std::optional<std::string> CommonFileDialog::AskFolder(const std::string& start) {
    const ComApartment apartment;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    dialog->SetTitle(L"Save the Smaller Pictures in");
    IShellItem* folder = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(Widen(start).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&folder)))) {
        dialog->SetFolder(folder);
        folder->Release();
    }
    std::optional<std::string> chosen;
    IShellItem* result = nullptr;
    if (SUCCEEDED(dialog->Show(GetActiveWindow())) && SUCCEEDED(dialog->GetResult(&result))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = Narrow(path);
            CoTaskMemFree(path);
        }
        result->Release();
    }
    dialog->Release();
    return chosen;
}

}  // namespace pixcinch::win32
