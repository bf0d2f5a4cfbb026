#pragma once

// The services the Windows program's windows give: the common file dialogs,
// message boxes, the clipboard, the editor with its answers handed to the
// window thread, the Recycle Bin, and mail.

#include <string>
#include <vector>

#include "core/platform/clipboard.h"
#include "core/platform/editor_channel.h"
#include "core/platform/file_dialog.h"
#include "core/platform/mail.h"
#include "core/platform/message_box.h"
#include "core/platform/trash.h"
#include "frontends/win32/platform/event_queue.h"

namespace pixcinch::win32 {

// "desc|pattern|desc|pattern" as the common dialogs take it: each part ended
// by a NUL, the list by a second one.
std::wstring DialogFilter(const std::string& filter);

// The common open and save dialogs, owned by the active window.
class CommonFileDialog final : public FileDialog {
protected:
    std::optional<std::string> Ask(Mode mode) override;
};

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
};

// Reads the editor's answer to --predict: "WIDTH HEIGHT BYTES" or "error: <reason>".
Result<PredictedRun> ParsePrediction(const std::string& answer);

// Starts pixcinch-editor.exe, the first of the candidates that exists, with
// pipes; its answers reach the handlers on the window thread.
class Win32EditorLauncher final : public EditorLauncher {
public:
    Win32EditorLauncher(EventQueue& queue, std::vector<std::string> candidates)
        : m_queue(queue), m_candidates(std::move(candidates)) {}
    Result<std::shared_ptr<EditorChannel>> StartEditor() override;
    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, int percent, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override;

private:
    // The first candidate that holds a file, or empty.
    std::string Program() const;

    EventQueue& m_queue;
    std::vector<std::string> m_candidates;
};

// The Recycle Bin gets a copy of the picture about to be replaced, so the
// user can bring the old one back.
class RecycleBin final : public Trash {
public:
    Result<std::string> KeepInTrash(const std::string& path) override;
    void Withdraw(const std::string& trashedPath) override;
};

// No mail program is reached from the Windows program yet: the user is told
// where the picture is, to attach it by hand.
class NoMail final : public MailProgram {
public:
    explicit NoMail(EventQueue& queue) : m_queue(queue) {}
    void ComposeWithAttachment(const std::string& path,
                               std::function<void(const std::string& reason)> failed) override;

private:
    EventQueue& m_queue;
};

}  // namespace pixcinch::win32
