#pragma once

// Services that Qt provides the same way on every system.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include "core/platform/app_info.h"
#include "core/platform/background.h"
#include "core/platform/clipboard.h"
#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"
#include "core/platform/file_dialog.h"
#include "core/platform/launcher.h"
#include "core/platform/message_box.h"
#include "core/platform/settings_store.h"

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

// Reads the editor's answer to --predict: "WIDTH HEIGHT BYTES" or "error: <reason>".
Result<PredictedRun> ParsePrediction(const QByteArray& answer);

// Starts the editor program as a child process and talks to it through its
// standard input and output. The first of the candidate paths that holds a
// program is started.
class ProcessEditorLauncher final : public EditorLauncher {
public:
    explicit ProcessEditorLauncher(QStringList candidates) : m_candidates(std::move(candidates)) {}
    Result<std::shared_ptr<EditorChannel>> StartEditor(const std::string& picture,
                                                       const std::string& workFolder) override;
    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override;
    Result<std::string> MeasureInEditor(const std::string& picture) override;

    // The editor's lock-down in one line ("seccomp on, landlock abi 3, ..."),
    // as the editor reports it.
    std::string SandboxSummary() const;

    // A 300-megapixel picture, the largest measured, decodes in about 15 s.
    static constexpr int kMeasureTimeoutMs = 60000;
    static constexpr std::size_t kMaxAnswerBytes = 2048;

private:
    // The first candidate that holds a program, or empty.
    QString Program() const;
    // Runs the editor for one answer, with a deadline.
    Result<std::string> RunOnce(const std::vector<std::string>& arguments, int timeoutMs) const;

    QStringList m_candidates;
};

}  // namespace pixcinch
