#pragma once

// Services that Qt provides the same way on every system.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/app_info.h"
#include "core/platform/background.h"
#include "core/platform/clipboard.h"
#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"
#include "core/platform/file_dialog.h"
#include "core/platform/launcher.h"
#include "core/platform/message_box.h"
#include "core/platform/settings_store.h"
#include "platform/posix/editor_process.h"

namespace pixcinch {

class QtAppInfo final : public AppInfo {
public:
    std::string AppPath() const override;
};

class QtFileDialog final : public FileDialog {
protected:
    std::optional<std::string> Ask(Mode mode) override;
    std::vector<std::string> AskOpenFiles(const std::string& filter) override;
    std::optional<std::string> AskFolder(const std::string& start) override;
};

// "desc|pattern|desc|pattern" as the name filters a Qt file dialog expects.
QStringList QtNameFilters(const QString& filter);

class QtMessageBoxes final : public MessageBoxes {
public:
    int ShowMessage(const std::string& text, int code, const std::string& title) override;
};

class QtLauncher final : public ProgramLauncher {
public:
    Status LaunchProgram(const std::string& program,
                         const std::vector<std::string>& arguments) override;
    Status OpenFolder(const std::string& folder) override;
};

// Settings in an INI file per application inside `directory`.
class IniSettingsStore final : public SettingsStore {
public:
    explicit IniSettingsStore(QString directory) : m_directory(std::move(directory)) {}
    std::string ReadSetting(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& defaultText) const override;
    Status WriteSetting(const std::string& application, const std::string& section,
                        const std::string& key, const std::string& text) override;
    QString FilePath(const QString& application) const;

private:
    QString m_directory;
};

class QtClipboard final : public Clipboard {
public:
    void ClipboardClear() override;
    void ClipboardSetText(const std::string& text) override;
    // In qt_clipboard.cpp: picture data goes over as bytes, never as a QImage.
    Status ClipboardSetPictures(const CopiedPictures& pictures) override;
    ClipboardHolding ClipboardRead() override;
};

class QtClock final : public Clock {
public:
    std::unique_ptr<OneShotTimer> CreateTimer() override;
};

// Work on a thread pool of its own; answers through the event queue of the
// thread that made it. Destroying it waits for work still running, so none
// outlives the program's services.
class QtBackground final : public Background {
public:
    std::unique_ptr<BackgroundTask> Run(std::function<void()> work,
                                        std::function<void()> done) override;

private:
    QObject m_receiver;  // answers are queued to it, on the thread that made it
    QThreadPool m_pool;  // destroyed, and so waited for, before the receiver
};

// Starts the editor program as a child process and talks to it through its
// standard input and output. The first of the candidate paths that holds a
// program is started. Every byte it writes goes to the core's readers
// (core/editor_protocol/), which say when to end it: past its answer's cap,
// at its deadline, or at an answer that breaks the protocol.
class ProcessEditorLauncher final : public EditorLauncher {
public:
    explicit ProcessEditorLauncher(QStringList candidates,
                                   editor_protocol::EditorLimits limits = {})
        : m_candidates(std::move(candidates)), m_limits(limits), m_runner(Candidates()) {}
    Result<std::shared_ptr<EditorChannel>> StartEditor(const std::string& picture,
                                                       const std::string& workFolder) override;
    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override;
    Result<std::string> MeasureInEditor(const std::string& picture) override;
    Result<std::string> ClipboardPicturesInEditor(const std::string& picture,
                                                  const std::string& folder) override;

    // The editor's lock-down in one line ("seccomp on, landlock abi 3, ..."),
    // as the editor reports it.
    std::string SandboxSummary() const;

private:
    // The first candidate that holds a program, or empty.
    QString Program() const;
    std::vector<std::string> Candidates() const;
    // Runs the editor for one answer, within its mode's limits.
    Result<std::string> RunOnce(const std::vector<std::string>& arguments,
                                const editor_protocol::AnswerLimits& limits) const;

    QStringList m_candidates;
    editor_protocol::EditorLimits m_limits;
    // The one-answer modes run over the core's runner, on threads of their
    // own; the background goes first, waiting for them.
    posix::PosixEditorRunner m_runner;
    QtBackground m_background;
};

}  // namespace pixcinch
