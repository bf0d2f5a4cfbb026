#pragma once

// The services the Windows program's windows give: the common file dialogs,
// message boxes, the clipboard, the editor with its answers handed to the
// window thread, the Recycle Bin, and mail.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/clipboard.h"
#include "core/platform/editor_channel.h"
#include "core/platform/file_dialog.h"
#include "core/platform/mail.h"
#include "core/platform/message_box.h"
#include "core/platform/trash.h"
#include "frontends/win32/platform/event_queue.h"
#include "frontends/win32/platform/thread_background.h"
#include "platform/win32/win32_process.h"

namespace pixcinch::win32 {

// "desc|pattern|desc|pattern" as the common dialogs take it: each part ended
// by a NUL, the list by a second one.
std::wstring DialogFilter(const std::string& filter);

// Where a file dialog for `fileName` starts: its folder when it names one,
// else the user's Pictures folder. The system starts a dialog at the folder
// last chosen in it once it has been given the same start before, so this
// is the first dialog's folder.
std::wstring DialogStartFolder(const std::string& fileName);

// The common open and save dialogs, owned by the active window.
class CommonFileDialog final : public FileDialog {
protected:
    std::optional<std::string> Ask(Mode mode) override;
    std::vector<std::string> AskOpenFiles(const std::string& filter) override;
    std::optional<std::string> AskFolder(const std::string& start) override;
};

// The paths an open dialog with several files chosen gives back: the folder,
// then each name, all separated by NULs and closed by two. One file chosen
// comes back as its full path alone.
std::vector<std::string> ChosenFiles(const std::wstring& buffer);

// MessageBoxW takes the classic codes as they are and answers with the
// classic numbers (Yes is 6).
class Win32MessageBoxes final : public MessageBoxes {
public:
    int ShowMessage(const std::string& text, int code, const std::string& title) override;
};

class Win32Clipboard final : public Clipboard {
public:
    void ClipboardClear() override;
    void ClipboardSetText(const std::string& text) override;
    // In win32_clipboard.cpp: CF_HDROP, CF_DIB and the registered "PNG" and
    // "JFIF" formats, as bytes; nothing here decodes a picture.
    Status ClipboardSetPictures(const CopiedPictures& pictures) override;
    ClipboardHolding ClipboardRead() override;
};

// Starts pixcinch-editor.exe, the first of the candidates that exists, with
// pipes; its answers, read within the limits and by the readers of
// core/editor_protocol/, reach the handlers on the window thread.
class Win32EditorLauncher final : public EditorLauncher {
public:
    Win32EditorLauncher(EventQueue& queue, std::vector<std::string> candidates,
                        editor_protocol::EditorLimits limits = {})
        : m_queue(queue),
          m_candidates(std::move(candidates)),
          m_limits(limits),
          m_runner(m_candidates),
          m_background(queue) {}
    Result<std::shared_ptr<pixcinch::EditorChannel>> StartEditor(
        const std::string& picture, const std::string& workFolder) override;
    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override;
    Result<std::string> MeasureInEditor(const std::string& picture) override;
    Result<std::string> ClipboardPicturesInEditor(const std::string& picture,
                                                  const std::string& folder) override;

private:
    // The first candidate that holds a file, or empty.
    std::string Program() const;

    EventQueue& m_queue;
    std::vector<std::string> m_candidates;
    editor_protocol::EditorLimits m_limits;
    // Predictions run over the core's runner, on threads of their own; the
    // background goes first, waiting for them.
    PipeEditorRunner m_runner;
    ThreadBackground m_background;
};

// The Recycle Bin gets a copy of the picture about to be replaced, so the
// user can bring the old one back.
class RecycleBin final : public Trash {
public:
    Result<std::string> KeepInTrash(const std::string& path) override;
    void Withdraw(const std::string& trashedPath) override;
    std::string Name() const override { return "the Recycle Bin"; }
    std::string Describe(const std::string& kept) const override;
};

// What a Simple MAPI result means for the user; empty when there is nothing
// to tell (sent, or cancelled by the user).
std::string MapiFailure(unsigned long code);

// The text in the system's ANSI code page, or nothing when a character has
// no exact counterpart there.
std::optional<std::string> ToAnsiCodePage(const std::wstring& text);

// Hands the picture to the user's mail program through Simple MAPI and waits
// until the program is done with it (the compose window may stay open for a
// long time). Returns what to tell the user, or empty.
std::string ComposeWithMapi(const std::string& path);

// The user's mail program, reached through mapi32.dll, which opens a new
// message with the picture attached. The call is made on a thread of its own,
// since it lasts as long as the compose window; its answer reaches the window
// thread through the queue. A call still open when the program ends is left
// to end with the process.
class MapiMail final : public MailProgram {
public:
    // `settled`, if given, runs on the window thread after each call, whatever
    // its outcome.
    explicit MapiMail(EventQueue& queue, std::function<void()> settled = nullptr);
    ~MapiMail() override;
    MapiMail(const MapiMail&) = delete;
    MapiMail& operator=(const MapiMail&) = delete;

    void ComposeWithAttachments(const std::vector<std::string>& paths,
                                std::function<void(const std::string& reason)> failed) override;

private:
    // Shared with the calls still running: the queue, while it may be posted to.
    struct Link {
        std::mutex mutex;
        EventQueue* queue = nullptr;
    };
    std::shared_ptr<Link> m_link;
    std::function<void()> m_settled;
};

}  // namespace pixcinch::win32
