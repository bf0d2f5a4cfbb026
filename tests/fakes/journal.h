#pragma once

// Fakes for presenter tests. The view and the services write to one journal,
// so a test reads what the user would have seen, in order: "SetText
// lblTitle Pixcinch", "Message File not saved!", "Clipboard clear".

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/app_info.h"
#include "core/platform/clipboard.h"
#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"
#include "core/platform/environment.h"
#include "core/platform/file_dialog.h"
#include "core/platform/launcher.h"
#include "core/platform/mail.h"
#include "core/platform/message_box.h"
#include "core/platform/settings_store.h"
#include "core/platform/system_info.h"
#include "core/platform/trash.h"
#include "core/windows/controls.h"
#include "core/windows/window_view.h"

namespace pixcinch::fakes {

using Journal = std::vector<std::string>;

// A window that records what its presenter does to it. It knows the window's
// table and fails the test when the presenter names a control that is not
// there, or asks a control for something its kind cannot do.
template <typename View = WindowView>
class RecordingView : public View {
public:
    RecordingView(const WindowDesign& design, Journal& journal)
        : m_design(design), m_journal(journal) {
        for (const ControlDesign& control : design.controls) {
            if (control.kind == ControlKind::TextBox)
                texts[std::string(control.name)] = std::string(control.caption);
            enabled[std::string(control.name)] = control.enabled;
        }
    }

    std::map<std::string, std::string, std::less<>> texts;  // what each control shows
    std::map<std::string, bool, std::less<>> enabled;
    bool closed = false;

    // The user types into a box: its text changes without an entry in the journal.
    void Type(std::string_view box, const std::string& text) {
        Expect(box, {ControlKind::TextBox});
        texts[std::string(box)] = text;
    }

    void SetText(std::string_view control, const std::string& text) override {
        if (control != m_design.name)
            Expect(control, {ControlKind::Label, ControlKind::Button, ControlKind::TextBox,
                             ControlKind::RichText, ControlKind::StatusText});
        texts[std::string(control)] = text;
        Record("SetText " + std::string(control) + " " + text);
    }
    std::string Text(std::string_view control) const override {
        Expect(control, {ControlKind::TextBox});
        const auto found = texts.find(control);
        return found == texts.end() ? std::string() : found->second;
    }
    void SetEnabled(std::string_view control, bool on) override {
        Expect(control, {ControlKind::Button, ControlKind::TextBox, ControlKind::MenuItem,
                         ControlKind::Slider});
        enabled[std::string(control)] = on;
        Record(std::string(on ? "Enable " : "Disable ") + std::string(control));
    }
    void FocusAndSelect(std::string_view control) override {
        Expect(control, {ControlKind::TextBox});
        Record("Focus " + std::string(control));
    }
    void Close(WindowView::Closing how) override {
        closed = true;
        Record(how == WindowView::Closing::Confirmed ? "Close confirmed" : "Close dismissed");
    }

protected:
    void Record(std::string entry) { m_journal.push_back(std::move(entry)); }

    void Expect(std::string_view control, std::initializer_list<ControlKind> kinds) const {
        const ControlDesign* found = FindControl(m_design, control);
        if (!found) {
            ADD_FAILURE() << m_design.name << " has no control " << control;
            return;
        }
        for (ControlKind kind : kinds)
            if (found->kind == kind)
                return;
        ADD_FAILURE() << control << " in " << m_design.name << " is not of a kind that does this";
    }

    const WindowDesign& m_design;
    Journal& m_journal;
};

class FakeAppInfo final : public AppInfo {
public:
    std::string path = "/opt/pixcinch";
    std::string AppPath() const override { return path; }
};

// Answers from a queue; when it is empty every box answers Ok.
class FakeMessageBoxes final : public MessageBoxes {
public:
    explicit FakeMessageBoxes(Journal& journal) : m_journal(journal) {}
    std::deque<int> answers;
    struct Shown {
        std::string text;
        int code;
        std::string title;
    };
    std::vector<Shown> shown;

    int ShowMessage(const std::string& text, int code, const std::string& title) override {
        shown.push_back({text, code, title});
        m_journal.push_back("Message " + text);
        if (answers.empty())
            return MessageAnswer::Ok;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

private:
    Journal& m_journal;
};

class FakeClipboard final : public Clipboard {
public:
    explicit FakeClipboard(Journal& journal) : m_journal(journal) {}
    std::string text = "(untouched)";

    void ClipboardClear() override {
        text.clear();
        m_journal.push_back("Clipboard clear");
    }
    void ClipboardSetText(const std::string& newText) override {
        text = newText;
        m_journal.push_back("Clipboard " + newText);
    }

private:
    Journal& m_journal;
};

class FakeLauncher final : public ProgramLauncher {
public:
    explicit FakeLauncher(Journal& journal) : m_journal(journal) {}
    Status result = Status::Ok();

    Status LaunchProgram(const std::string& program,
                         const std::vector<std::string>& arguments) override {
        std::string entry = "Launch " + program;
        for (const std::string& argument : arguments)
            entry += " " + argument;
        m_journal.push_back(entry);
        return result;
    }

private:
    Journal& m_journal;
};

class FakeSystemInfoTool final : public SystemInfoTool {
public:
    Result<std::string> program = Status::Failure("none installed");
    Result<std::string> FindSystemInfoProgram() const override { return program; }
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
};

// An editor that answers "ok" to every record at once and keeps what it was sent.
class FakeEditorChannel final : public EditorChannel {
public:
    std::vector<std::string> records;
    bool running = true;

    void Send(const std::string& record) override {
        records.push_back(record);
        Answer("ok");
    }
    void Stop() override { running = false; }
    bool IsRunning() const override { return running; }
};

class FakeEditorLauncher final : public EditorLauncher {
public:
    explicit FakeEditorLauncher(Journal& journal) : m_journal(journal) {}
    std::vector<std::shared_ptr<FakeEditorChannel>> started;
    std::vector<int> predictions;  // the percentages asked for

    Result<std::shared_ptr<EditorChannel>> StartEditor() override {
        m_journal.push_back("StartEditor");
        started.push_back(std::make_shared<FakeEditorChannel>());
        return std::shared_ptr<EditorChannel>(started.back());
    }
    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string&, int percent, const std::string&,
        std::function<void(const Result<PredictedRun>&)>) override {
        predictions.push_back(percent);
        return std::make_unique<PredictionJob>();
    }

private:
    Journal& m_journal;
};

// Answers from a queue: a path to choose, or nothing for Cancel.
class FakeFileDialog final : public FileDialog {
public:
    explicit FakeFileDialog(Journal& journal) : m_journal(journal) {}
    std::deque<std::optional<std::string>> answers;
    std::function<void()> onShow;  // looks around as the dialog opens

protected:
    std::optional<std::string> Ask(Mode mode) override {
        m_journal.push_back(mode == Mode::Open ? "OpenDialog" : "SaveDialog");
        if (onShow)
            onShow();
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }

private:
    Journal& m_journal;
};

class FakeEnvironment final : public Environment {
public:
    std::string workFolder;
    std::string EnvironmentValue(const std::string&) const override { return {}; }
    float OsVersionNumber() const override { return 10.0f; }
    char PathSeparator() const override { return '/'; }
    Result<std::string> PrivateWorkDirectory(const std::string&) override { return workFolder; }
};

class FakeTrash final : public Trash {
public:
    explicit FakeTrash(Journal& journal) : m_journal(journal) {}
    Result<std::string> KeepInTrash(const std::string& path) override {
        m_journal.push_back("Trash " + path);
        return path + ".trashed";
    }
    void Withdraw(const std::string& path) override { m_journal.push_back("Withdraw " + path); }

private:
    Journal& m_journal;
};

class FakeMail final : public MailProgram {
public:
    explicit FakeMail(Journal& journal) : m_journal(journal) {}
    void ComposeWithAttachment(const std::string& path,
                               std::function<void(const std::string&)>) override {
        m_journal.push_back("Mail " + path);
    }

private:
    Journal& m_journal;
};

}  // namespace pixcinch::fakes
