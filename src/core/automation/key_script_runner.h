#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/automation/key_script.h"
#include "core/platform/status.h"

namespace pixcinch {

class Clock;
class EditorChannel;
class EditorLauncher;
class OneShotTimer;

// How a run ended.
struct RunOutcome {
    enum class Kind {
        Finished,  // all steps ran; time to measure the work file
        Failed,    // the editor stopped answering or ended early
    };
    Kind kind = Kind::Finished;
    std::string problem;          // for Failed: what went wrong, for the user
    std::string lastEditorError;  // the editor's last "error:" answer, if any
};

// Plays the key script into the editor on a chain of one-shot timers:
// Timer1 to Timer16 one second apart, each sending its step's keys and arming
// the next once the editor has answered, and Timer17 two seconds after the
// editor's quit. Waiting for an answer never blocks the window: the next timer
// is armed when the answer arrives.
class KeyScriptRunner {
public:
    using InputsProvider = std::function<KeyScriptInputs()>;

    // An answer that takes longer than this means the editor is stuck.
    static constexpr int kAnswerTimeoutMs = 60'000;

    KeyScriptRunner(Clock& clock, EditorLauncher& editors, InputsProvider inputs);
    ~KeyScriptRunner();
    KeyScriptRunner(const KeyScriptRunner&) = delete;
    KeyScriptRunner& operator=(const KeyScriptRunner&) = delete;

    // Called with the step (1 to 17) about to run, for showing progress.
    void SetProgressHandler(std::function<void(int step)> handler) {
        m_onProgress = std::move(handler);
    }
    void SetFinishedHandler(std::function<void(const RunOutcome&)> handler) {
        m_onFinished = std::move(handler);
    }

    // Reads the inputs, starts the editor and arms Timer1. A run still going
    // is ended first (its timers and its editor), so two runs never share the
    // timers. Moving the slider during a run changes nothing in it: a picture
    // stretched by two percentages would lose its proportions.
    Status StartResize();
    // Ends a run, if one is going, without reporting it.
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    void RunStep(int step);
    void OnAnswer(const std::string& answer);
    void OnEditorExit(const std::string& how);
    void Fail(const std::string& problem);
    void Finish(RunOutcome outcome);

    Clock& m_clock;
    EditorLauncher& m_editors;
    InputsProvider m_inputs;
    KeyScriptInputs m_run;  // what this run types, read when it started
    std::array<std::unique_ptr<OneShotTimer>, kKeyStepCount + 1> m_timers;  // Timer1..Timer17
    std::unique_ptr<OneShotTimer> m_answerTimeout;
    std::shared_ptr<EditorChannel> m_editor;
    std::function<void(int)> m_onProgress;
    std::function<void(const RunOutcome&)> m_onFinished;
    bool m_running = false;
    int m_waitingForStep = 0;  // the step whose answer is awaited, 0 when none
    std::string m_lastEditorError;
};

}  // namespace pixcinch
