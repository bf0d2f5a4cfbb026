#pragma once

// Services that Qt provides the same way on every system.

#include "platform/app_info.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/editor_channel.h"
#include "platform/file_dialog.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace pixcinch {

class QtAppInfo final : public AppInfo {
public:
    QString AppPath() const override;
};

class QtFileDialog final : public FileDialog {
protected:
    std::optional<QString> Ask(Mode mode) override;
};

// "desc|pattern|desc|pattern" as the name filters a Qt file dialog expects.
QStringList QtNameFilters(const QString& filter);

class QtMessageBoxes final : public MessageBoxes {
public:
    int ShowMessage(const QString& text, int code, const QString& title) override;
};

class QtLauncher final : public ProgramLauncher {
public:
    Status LaunchProgram(const QString& program, const QStringList& arguments) override;
};

// Settings in an INI file per application inside `directory`.
class IniSettingsStore final : public SettingsStore {
public:
    explicit IniSettingsStore(QString directory) : m_directory(std::move(directory)) {}
    QString ReadSetting(const QString& application, const QString& section, const QString& key,
                        const QString& defaultText) const override;
    Status WriteSetting(const QString& application, const QString& section, const QString& key,
                        const QString& text) override;
    QString FilePath(const QString& application) const;

private:
    QString m_directory;
};

class QtClipboard final : public Clipboard {
public:
    void ClipboardClear() override;
    void ClipboardSetText(const QString& text) override;
};

class QtClock final : public Clock {
public:
    std::unique_ptr<OneShotTimer> CreateTimer() override;
};

// Reads the editor's answer to --predict: "WIDTH HEIGHT BYTES" or "error: <reason>".
Result<PredictedRun> ParsePrediction(const QByteArray& answer);

// Starts the editor program as a child process and talks to it through its
// standard input and output. The first of the candidate paths that holds a
// program is started.
class ProcessEditorLauncher final : public EditorLauncher {
public:
    explicit ProcessEditorLauncher(QStringList candidates) : m_candidates(std::move(candidates)) {}
    Result<std::shared_ptr<EditorChannel>> StartEditor() override;
    std::unique_ptr<PredictionJob> StartPrediction(
        const QString& picture, int percent, const QString& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override;

private:
    // The first candidate that holds a program, or empty.
    QString Program() const;

    QStringList m_candidates;
};

}  // namespace pixcinch
