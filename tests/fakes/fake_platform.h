#pragma once

// Fakes of the platform services, for tests of logic and windows: scripted
// dialog and message answers, a settings store in memory, a clock that moves
// only when told, and records of what was launched or copied. Given a
// journal, the services that show something to the user also write one line
// there ("Message File not saved!", "Clipboard clear"), so a test can read
// what the user saw, in order.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "fakes/fake_background.h"
#include "fakes/fake_picture_viewer.h"

namespace pixcinch::fakes {

using Journal = std::vector<std::string>;

// A service that may write to a journal.
class Journaled {
public:
    explicit Journaled(Journal* journal = nullptr) : m_journal(journal) {}
    explicit Journaled(Journal& journal) : m_journal(&journal) {}

protected:
    void Note(std::string entry) const {
        if (m_journal)
            m_journal->push_back(std::move(entry));
    }

private:
    Journal* m_journal;
};

class FakeAppInfo final : public AppInfo {
public:
    std::string path = "/opt/pixcinch";
    std::string AppPath() const override { return path; }
};

class FakeEnvironment final : public Environment {
public:
    std::map<std::string, std::string> variables;
    float version = 10.0f;
    char separator = '/';
    // What PrivateWorkDirectory gives; by default the base it was given plus "/private".
    std::optional<Result<std::string>> workDirectory;
    std::vector<std::string> workDirectoryBases;

    std::string EnvironmentValue(const std::string& name) const override {
        const auto found = variables.find(name);
        return found == variables.end() ? std::string() : found->second;
    }
    float OsVersionNumber() const override { return version; }
    char PathSeparator() const override { return separator; }
    Result<std::string> PrivateWorkDirectory(const std::string& tmpValue) override {
        workDirectoryBases.push_back(tmpValue);
        if (workDirectory)
            return *workDirectory;
        return tmpValue + separator + "private";
    }
};

// Answers the dialog from a queue: a path to choose, or nothing for Cancel.
class FakeFileDialog final : public FileDialog, Journaled {
public:
    using Journaled::Journaled;
    std::deque<std::optional<std::string>> answers;
    std::vector<Mode> shown;
    std::vector<bool> cancelErrorWhenShown;
    std::vector<std::string> filterWhenShown;
    std::function<void()> onShow;  // looks around as the dialog opens
    // What the dialogs for several files and for a folder answer, in turn;
    // nothing left means Cancel.
    std::deque<std::vector<std::string>> manyAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::vector<std::string> folderStarts;

protected:
    std::vector<std::string> AskOpenFiles(const std::string&) override {
        Note("OpenFilesDialog");
        if (manyAnswers.empty())
            return {};
        std::vector<std::string> chosen = std::move(manyAnswers.front());
        manyAnswers.pop_front();
        return chosen;
    }
    std::optional<std::string> AskFolder(const std::string& start) override {
        folderStarts.push_back(start);
        Note("FolderDialog " + start);
        if (onShow)
            onShow();
        if (folderAnswers.empty())
            return std::nullopt;
        const std::optional<std::string> chosen = folderAnswers.front();
        folderAnswers.pop_front();
        return chosen;
    }

    std::optional<std::string> Ask(Mode mode) override {
        shown.push_back(mode);
        cancelErrorWhenShown.push_back(CancelError());
        filterWhenShown.push_back(Filter());
        Note(mode == Mode::Open ? "OpenDialog" : "SaveDialog");
        if (onShow)
            onShow();
        if (answers.empty())
            return std::nullopt;
        // Read apart from the optional: copying it trips a false
        // maybe-uninitialized warning in some of the tests that inline this.
        const bool chosen = answers.front().has_value();
        const std::string path = answers.front().value_or(std::string());
        answers.pop_front();
        if (!chosen)
            return std::nullopt;
        return path;
    }
};

// Answers from a queue; when it is empty every box answers Ok.
class FakeMessageBoxes final : public MessageBoxes, Journaled {
public:
    using Journaled::Journaled;
    struct Shown {
        std::string text;
        int code;
        std::string title;
    };
    std::vector<Shown> shown;
    std::deque<int> answers;

    int ShowMessage(const std::string& text, int code, const std::string& title) override {
        shown.push_back({text, code, title});
        Note("Message " + text);
        if (answers.empty())
            return MessageAnswer::Ok;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FakeLauncher final : public ProgramLauncher, Journaled {
public:
    using Journaled::Journaled;
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Launch> launched;
    Status result = Status::Ok();

    Status LaunchProgram(const std::string& program,
                         const std::vector<std::string>& arguments) override {
        launched.push_back({program, arguments});
        std::string entry = "Launch " + program;
        for (const std::string& argument : arguments)
            entry += " " + argument;
        Note(entry);
        return result;
    }
    Status OpenFolder(const std::string& folder) override {
        Note("OpenFolder " + folder);
        return result;
    }
};

class MemorySettingsStore final : public SettingsStore {
public:
    std::map<std::string, std::string> values;  // "application/section/key" -> text
    std::optional<Status> failure;              // what every write answers, when set
    int writes = 0;

    static std::string Address(const std::string& application, const std::string& section,
                               const std::string& key) {
        return application + "/" + section + "/" + key;
    }
    // The stored text, or "<not stored>".
    std::string Stored(const std::string& address) const {
        const auto found = values.find(address);
        return found == values.end() ? "<not stored>" : found->second;
    }
    std::string ReadSetting(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& defaultText) const override {
        const auto found = values.find(Address(application, section, key));
        return found == values.end() ? defaultText : found->second;
    }
    Status WriteSetting(const std::string& application, const std::string& section,
                        const std::string& key, const std::string& text) override {
        ++writes;
        if (failure)
            return *failure;
        values[Address(application, section, key)] = text;
        return Status::Ok();
    }
};

class FakeClipboard final : public Clipboard, Journaled {
public:
    using Journaled::Journaled;
    std::string text = "(untouched)";
    int clears = 0;

    void ClipboardClear() override {
        ++clears;
        text.clear();
        Note("Clipboard clear");
    }
    void ClipboardSetText(const std::string& newText) override {
        text = newText;
        Note("Clipboard " + newText);
    }

    // What the windows put on it, and what it holds for Paste.
    std::optional<CopiedPictures> pictures;
    ClipboardHolding holding;
    Status ClipboardSetPictures(const CopiedPictures& copied) override {
        pictures = copied;
        Note("Clipboard pictures " + std::to_string(copied.files.size()));
        return Status::Ok();
    }
    ClipboardHolding ClipboardRead() override { return holding; }
};

// Time moves only through Advance(); due timers fire in order of their deadlines.
class FakeClock final : public Clock {
public:
    class Timer final : public OneShotTimer {
    public:
        explicit Timer(FakeClock& clock) : m_clock(clock) {}
        ~Timer() override { std::erase(m_clock.timers, this); }
        void Arm(int intervalMs) override { m_deadline = m_clock.now + intervalMs; }
        void Disarm() override { m_deadline.reset(); }
        bool IsArmed() const override { return m_deadline.has_value(); }
        std::optional<long long> deadline() const { return m_deadline; }
        void FireNow() {
            m_deadline.reset();
            Fire();
        }

    private:
        FakeClock& m_clock;
        std::optional<long long> m_deadline;
    };

    long long now = 0;
    std::vector<Timer*> timers;

    std::unique_ptr<OneShotTimer> CreateTimer() override {
        auto timer = std::make_unique<Timer>(*this);
        timers.push_back(timer.get());
        return timer;
    }

    void Advance(long long ms) {
        const long long end = now + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : timers)
                if (timer->deadline() && *timer->deadline() <= end &&
                    (!next || *timer->deadline() < *next->deadline()))
                    next = timer;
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
    Result<std::string> program = Status::Failure("none installed");
    Result<std::string> FindSystemInfoProgram() const override { return program; }
};

// An editor that records what it was sent and answers as the test says.
class FakeEditorChannel final : public EditorChannel {
public:
    std::vector<std::string> records;
    bool running = true;
    bool autoAnswer = true;  // answer at once to every record
    std::string answer = "ok";

    std::function<void(FakeEditorChannel&)> onRecord;  // acts on what arrived, before any answer

    void Send(const std::string& record) override {
        records.push_back(record);
        if (onRecord)
            onRecord(*this);
        if (autoAnswer)
            Answer(answer);
    }
    void Stop() override { running = false; }
    bool IsRunning() const override { return running; }

    void Reply(const std::string& line) { Answer(line); }
    void Exit(const std::string& how) {
        running = false;
        Exited(how);
    }
};

class FakeEditorLauncher final : public EditorLauncher, Journaled {
public:
    using Journaled::Journaled;
    // A prediction the test answers; `cancelled` once the window dropped it.
    struct Prediction {
        std::string picture;
        int percent = 0;  // 0 for a size in pixels
        std::string scratchFolder;
        ShrinkTarget target;
        std::function<void(const Result<PredictedRun>&)> done;
        bool cancelled = false;
        DetailsRule details = DetailsRule::DateAndCamera;  // the rule it was started under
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
    std::function<void(FakeEditorChannel&)> onRecord;  // given to every editor started
    // What each editor was started for: the picture and the work folder.
    std::vector<std::pair<std::string, std::string>> startedFor;
    std::vector<DetailsRule> startedRules;  // and the details rule each was started under
    // Answers --measure; tests that measure pictures hand in the editor's own
    // measuring (tests/support/measure_in_process.h). Called from the
    // background's work, so it touches nothing of the test's.
    std::function<Result<std::string>(const std::string&)> measure;

    Result<std::shared_ptr<EditorChannel>> StartEditor(const std::string& picture,
                                                       const std::string& workFolder) override {
        Note("StartEditor");
        startedFor.emplace_back(picture, workFolder);
        startedRules.push_back(detailsRule());
        if (failure)
            return *failure;
        auto channel = std::make_shared<FakeEditorChannel>();
        channel->autoAnswer = autoAnswer;
        channel->onRecord = onRecord;
        started.push_back(channel);
        return std::shared_ptr<EditorChannel>(channel);
    }
    FakeEditorChannel* last() const { return started.empty() ? nullptr : started.back().get(); }
    std::vector<std::string> records() const { return last() ? last()->records : Journal(); }

    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override {
        predictions.push_back(
            std::make_shared<Prediction>(Prediction{picture, target.percent, scratchFolder, target,
                                                    std::move(done), false, detailsRule()}));
        return std::make_unique<Job>(predictions.back());
    }

    Result<std::string> MeasureInEditor(const std::string& picture) override {
        if (!measure)
            return Status::Failure("the image editor could not be started");
        return measure(picture);
    }

    // Answers --png; tests that copy hand in what the editor would do.
    // Called from the background's work, like `measure`.
    std::function<Result<std::string>(const std::string&, const std::string&)> clipboardPictures;
    Result<std::string> ClipboardPicturesInEditor(const std::string& picture,
                                                  const std::string& folder) override {
        if (!clipboardPictures)
            return Status::Failure("the image editor could not be started");
        return clipboardPictures(picture, folder);
    }
};

class FakeTrash final : public Trash, Journaled {
public:
    using Journaled::Journaled;
    Result<std::string> KeepInTrash(const std::string& path) override {
        Note("Trash " + path);
        return path + ".trashed";
    }
    void Withdraw(const std::string& path) override { Note("Withdraw " + path); }
};

class FakeMail final : public MailProgram, Journaled {
public:
    using Journaled::Journaled;
    // The last hand-over's failure report, for a test to call.
    std::function<void(const std::string&)> fail;
    void ComposeWithAttachments(const std::vector<std::string>& paths,
                                std::function<void(const std::string&)> failed) override {
        std::string entry = "Mail";
        for (const std::string& path : paths)
            entry += " " + path;
        Note(entry);
        fail = std::move(failed);
    }
};

// Every service faked, except the files: the test hands in a file system
// (usually the system's own, over a temporary folder). A test may also hand in
// the desktop's own trash or mail program in place of the fakes.
struct FakePlatform final : Platform {
    explicit FakePlatform(FileSystem& files, Journal* journal = nullptr)
        : dialog(journal),
          messageBoxes(journal),
          programs(journal),
          clip(journal),
          editors(journal),
          fakeTrash(journal),
          fakeMail(journal),
          fileSystem(files) {}

    FakeAppInfo app;
    FakeEnvironment env;
    FakeFileDialog dialog;
    FakeMessageBoxes messageBoxes;
    FakeLauncher programs;
    MemorySettingsStore store;
    FakeClipboard clip;
    FakeClock fakeClock;
    FakeSystemInfoTool sysInfo;
    FakeEditorLauncher editors;
    FakeTrash fakeTrash;
    FakeMail fakeMail;
    FakeBackground work;  // the test finishes what it measures
    FakePictureViewer pictures;
    FileSystem& fileSystem;
    Trash* trashInUse = &fakeTrash;
    MailProgram* mailInUse = &fakeMail;
    Background* workers = &work;  // or hands in a real background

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
    Trash& trash() override { return *trashInUse; }
    MailProgram& mail() override { return *mailInUse; }
    Background& background() override { return *workers; }
    PictureViewer& viewer() override { return pictures; }
};

}  // namespace pixcinch::fakes
