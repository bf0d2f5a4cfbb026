#pragma once

// Fakes of every platform service, for tests of logic and windows: scripted
// dialog and message answers, a settings store in memory, a clock that moves
// only when told, and records of what was launched or copied.

#include <QMap>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "core/platform/platform.h"
#include "fakes/fake_background.h"
#include "frontends/qt/platform/freedesktop_trash.h"
#include "frontends/qt/platform/xdg_email.h"
#include "frontends/qt/qt_text.h"
#include "platform/posix/posix_file_system.h"

namespace pixcinch::testing {

class FakeAppInfo final : public AppInfo {
public:
    QString path = QStringLiteral("/opt/pixcinch");
    std::string AppPath() const override { return U(path); }
};

class FakeEnvironment final : public Environment {
public:
    QMap<QString, QString> variables;
    float version = 10.0f;
    QChar separator = QLatin1Char('/');
    // What PrivateWorkDirectory gives; by default the base it was given plus "/private".
    std::optional<Result<QString>> workDirectory;
    QStringList workDirectoryBases;

    std::string EnvironmentValue(const std::string& name) const override {
        return U(variables.value(Q(name)));
    }
    float OsVersionNumber() const override { return version; }
    char PathSeparator() const override { return char(separator.unicode()); }
    Result<std::string> PrivateWorkDirectory(const std::string& tmpValue) override {
        workDirectoryBases << Q(tmpValue);
        if (workDirectory) {
            if (!*workDirectory)
                return workDirectory->status();
            return U(workDirectory->value());
        }
        return tmpValue + char(separator.unicode()) + "private";
    }
};

// Answers the dialog from a queue: a path to choose, or nothing for Cancel.
class FakeFileDialog final : public FileDialog {
public:
    std::deque<std::optional<QString>> answers;
    std::vector<Mode> shown;
    std::vector<bool> cancelErrorWhenShown;
    std::vector<QString> filterWhenShown;

protected:
    std::optional<std::string> Ask(Mode mode) override {
        shown.push_back(mode);
        cancelErrorWhenShown.push_back(CancelError());
        filterWhenShown.push_back(Q(Filter()));
        if (answers.empty())
            return std::nullopt;
        // Read apart from the optional: copying it trips a false
        // maybe-uninitialized warning in some of the tests that inline this.
        const bool chosen = answers.front().has_value();
        const QString path = answers.front().value_or(QString());
        answers.pop_front();
        if (!chosen)
            return std::nullopt;
        return U(path);
    }
};

class FakeMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        QString text;
        int code;
        QString title;
    };
    std::vector<Shown> shown;
    std::deque<int> answers;  // when empty, every box answers Ok

    int ShowMessage(const std::string& text, int code, const std::string& title) override {
        shown.push_back({Q(text), code, Q(title)});
        if (answers.empty())
            return MessageAnswer::Ok;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FakeLauncher final : public ProgramLauncher {
public:
    struct Launch {
        QString program;
        QStringList arguments;
    };
    std::vector<Launch> launched;
    Status result = Status::Ok();

    Status LaunchProgram(const std::string& program,
                         const std::vector<std::string>& arguments) override {
        launched.push_back({Q(program), Q(arguments)});
        return result;
    }
};

class MemorySettingsStore final : public SettingsStore {
public:
    QMap<QString, QString> values;  // "application/section/key" -> text
    int writes = 0;

    static QString Address(const QString& application, const QString& section, const QString& key) {
        return application + QLatin1Char('/') + section + QLatin1Char('/') + key;
    }
    std::string ReadSetting(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& defaultText) const override {
        return U(values.value(Address(Q(application), Q(section), Q(key)), Q(defaultText)));
    }
    Status WriteSetting(const std::string& application, const std::string& section,
                        const std::string& key, const std::string& text) override {
        ++writes;
        values.insert(Address(Q(application), Q(section), Q(key)), Q(text));
        return Status::Ok();
    }
};

class FakeClipboard final : public Clipboard {
public:
    QString text = QStringLiteral("(untouched)");
    int clears = 0;
    void ClipboardClear() override {
        ++clears;
        text.clear();
    }
    void ClipboardSetText(const std::string& newText) override { text = Q(newText); }
};

// Time moves only through Advance(); due timers fire in order of their deadlines.
class FakeClock final : public Clock {
public:
    class Timer final : public OneShotTimer {
    public:
        explicit Timer(FakeClock& clock) : m_clock(clock) {}
        void Arm(int intervalMs) override { m_deadline = m_clock.now + intervalMs; }
        void Disarm() override { m_deadline.reset(); }
        bool IsArmed() const override { return m_deadline.has_value(); }
        std::optional<qint64> deadline() const { return m_deadline; }
        void FireNow() {
            m_deadline.reset();
            Fire();
        }

    private:
        FakeClock& m_clock;
        std::optional<qint64> m_deadline;
    };

    qint64 now = 0;
    std::vector<Timer*> timers;

    std::unique_ptr<OneShotTimer> CreateTimer() override {
        auto timer = std::make_unique<Timer>(*this);
        timers.push_back(timer.get());
        return timer;
    }

    void Advance(qint64 ms) {
        const qint64 end = now + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : timers) {
                if (timer->deadline() && *timer->deadline() <= end &&
                    (!next || *timer->deadline() < *next->deadline()))
                    next = timer;
            }
            if (!next)
                break;
            now = *next->deadline();
            next->FireNow();
        }
        now = end;
    }

    int ArmedCount() const {
        int armed = 0;
        for (const Timer* timer : timers)
            armed += timer->IsArmed() ? 1 : 0;
        return armed;
    }
};

class FakeSystemInfoTool final : public SystemInfoTool {
public:
    Result<QString> program = Status::Failure("none installed");
    Result<std::string> FindSystemInfoProgram() const override {
        if (!program)
            return program.status();
        return U(program.value());
    }
};

// An editor that records what it was sent and answers as the test says.
class FakeEditorChannel final : public EditorChannel {
public:
    QStringList records;
    bool running = true;
    bool autoAnswer = true;  // answer "ok" at once to every record
    QString answer = QStringLiteral("ok");

    void Send(const std::string& record) override {
        records << Q(record);
        if (autoAnswer)
            Answer(U(answer));
    }
    void Stop() override { running = false; }
    bool IsRunning() const override { return running; }

    void Reply(const QString& line) { Answer(U(line)); }
    void Exit(const QString& how) {
        running = false;
        Exited(U(how));
    }
};

class FakeEditorLauncher final : public EditorLauncher {
public:
    // A prediction the test answers; `cancelled` once the window dropped it.
    struct Prediction {
        QString picture;
        int percent = 0;
        QString scratchFolder;
        std::function<void(const Result<PredictedRun>&)> done;
        bool cancelled = false;
    };
    class Job final : public PredictionJob {
    public:
        explicit Job(std::shared_ptr<Prediction> p) : m_prediction(std::move(p)) {}
        ~Job() override { m_prediction->cancelled = true; }

    private:
        std::shared_ptr<Prediction> m_prediction;
    };

    std::vector<std::shared_ptr<FakeEditorChannel>> started;
    std::vector<std::shared_ptr<Prediction>> predictions;
    std::optional<Status> failure;
    bool autoAnswer = true;

    Result<std::shared_ptr<EditorChannel>> StartEditor() override {
        if (failure)
            return *failure;
        auto channel = std::make_shared<FakeEditorChannel>();
        channel->autoAnswer = autoAnswer;
        started.push_back(channel);
        return std::shared_ptr<EditorChannel>(channel);
    }
    FakeEditorChannel* last() const { return started.empty() ? nullptr : started.back().get(); }

    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, int percent, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override {
        predictions.push_back(std::make_shared<Prediction>(
            Prediction{Q(picture), percent, Q(scratchFolder), std::move(done)}));
        return std::make_unique<Job>(predictions.back());
    }
};

// The real file system, trash and mail hand-over (tests use temporary folders and
// stand-in programs) with fakes for the rest.
struct FakePlatform final : Platform {
    FakeAppInfo app;
    FakeEnvironment env;
    PosixFileSystem fileSystem;
    FakeFileDialog dialog;
    FakeMessageBoxes messageBoxes;
    FakeLauncher programs;
    MemorySettingsStore store;
    FakeClipboard clip;
    FakeClock fakeClock;
    FakeSystemInfoTool sysInfo;
    FakeEditorLauncher editors;
    FreedesktopTrash wastebasket;  // tests point XDG_DATA_HOME at a temporary folder
    XdgEmail mailer;               // tests put a stand-in xdg-email first on PATH
    fakes::FakeBackground work;    // the test finishes what it measures
    Background* workers = &work;   // or hands in a real background

    AppInfo& appInfo() override { return app; }
    Environment& environment() override { return env; }
    FileSystem& files() override { return fileSystem; }
    FileDialog& fileDialog() override { return dialog; }
    MessageBoxes& messages() override { return messageBoxes; }
    ProgramLauncher& launcher() override { return programs; }
    SettingsStore& settings() override { return store; }
    Clipboard& clipboard() override { return clip; }
    Clock& clock() override { return fakeClock; }
    SystemInfoTool& systemInfo() override { return sysInfo; }
    EditorLauncher& editor() override { return editors; }
    Trash& trash() override { return wastebasket; }
    MailProgram& mail() override { return mailer; }
    Background& background() override { return *workers; }
};

}  // namespace pixcinch::testing
