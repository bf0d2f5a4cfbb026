#include "core/automation/key_script_runner.h"

#include <algorithm>
#include <utility>

#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"

namespace pixcinch {

KeyScriptRunner::KeyScriptRunner(Clock& clock, EditorLauncher& editors, InputsProvider inputs)
    : m_clock(clock), m_editors(editors), m_inputs(std::move(inputs)) {
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        m_timers[i] = m_clock.CreateTimer();
        const int step = int(i) + 1;
        m_timers[i]->SetHandler([this, step] { RunStep(step); });
    }
    m_answerTimeout = m_clock.CreateTimer();
    m_answerTimeout->SetHandler(
        [this] { Fail("The image editor stopped answering, so the picture was not shrunk."); });
}

KeyScriptRunner::~KeyScriptRunner() {
    Stop();
}

namespace {

// Whether the UTF-8 text holds a control character: C0, DEL, or C1 (U+0080
// to U+009F, written C2 80 to C2 9F).
bool HasControlCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

// A record ends at a line feed, and the notation has no way to type one or any
// other control character: such a name would reach the editor cut in two.
Status CheckTypable(const KeyScriptInputs& inputs) {
    for (const std::string* text : {&inputs.fileName, &inputs.keysTempDir, &inputs.appPath}) {
        if (!HasControlCharacter(*text))
            continue;
        std::string shown = *text;
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        return Status::Failure("The name \"" + shown +
                               "\" contains a line break or another control character, which "
                               "cannot be typed into the image editor. Rename the picture or "
                               "its folder and try again.");
    }
    return Status::Ok();
}

// Without the white space (blanks, tabs, line ends) at either end.
std::string Trimmed(const std::string& text) {
    const char* const space = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

Status KeyScriptRunner::StartResize() {
    Stop();
    m_run = m_inputs();
    if (Status typable = CheckTypable(m_run); !typable)
        return typable;
    Result<std::shared_ptr<EditorChannel>> started =
        m_editors.StartEditor(m_run.fileName, m_run.workFolder);
    if (!started)
        return started.status();
    m_editor = *started;
    m_editor->SetAnswerHandler([this](const std::string& answer) { OnAnswer(answer); });
    m_editor->SetExitHandler([this](const std::string& how) { OnEditorExit(how); });
    m_running = true;
    m_lastEditorError.clear();
    m_timers[0]->Arm(kStepIntervalMs);
    return Status::Ok();
}

void KeyScriptRunner::Stop() {
    for (const auto& timer : m_timers)
        timer->Disarm();
    m_answerTimeout->Disarm();
    m_waitingForStep = 0;
    m_running = false;
    if (m_editor) {
        // Keep the channel alive until Stop() has returned: this may run
        // inside one of its own handlers.
        const std::shared_ptr<EditorChannel> editor = std::move(m_editor);
        editor->SetAnswerHandler(nullptr);
        editor->SetExitHandler(nullptr);
        editor->Stop();
    }
}

void KeyScriptRunner::RunStep(int step) {
    m_timers[std::size_t(step - 1)]->Disarm();
    if (m_onProgress)
        m_onProgress(step);
    if (step == kKeyStepCount + 1) {
        Finish({RunOutcome::Kind::Finished, std::string(), m_lastEditorError});
        return;
    }
    if (!m_editor || !m_editor->IsRunning()) {
        Fail("The image editor ended before the picture was shrunk.");
        return;
    }
    m_waitingForStep = step;
    m_answerTimeout->Arm(kAnswerTimeoutMs);
    m_editor->Send(KeysForStep(step, m_run));
}

void KeyScriptRunner::OnAnswer(const std::string& answer) {
    if (m_waitingForStep == 0)
        return;  // nothing asked: not an answer to us
    const int step = std::exchange(m_waitingForStep, 0);
    m_answerTimeout->Disarm();
    if (answer.rfind("error:", 0) == 0)
        m_lastEditorError = Trimmed(answer.substr(6));
    // The next step waits a full interval after these keys were processed.
    const bool last = step == kKeyStepCount;
    m_timers[std::size_t(step)]->Arm(last ? kFinalDelayMs : kStepIntervalMs);
}

void KeyScriptRunner::OnEditorExit(const std::string& how) {
    // Quitting is the last step's whole point; before that, it is a failure.
    const bool quitAsAsked = m_waitingForStep == 0 && m_timers[kKeyStepCount]->IsArmed();
    if (m_waitingForStep == kKeyStepCount || quitAsAsked) {
        if (m_waitingForStep == kKeyStepCount)
            OnAnswer("ok");
        return;
    }
    Fail("The image editor ended before the picture was shrunk (" + how + ").");
}

void KeyScriptRunner::Fail(const std::string& problem) {
    Finish({RunOutcome::Kind::Failed, problem, m_lastEditorError});
}

void KeyScriptRunner::Finish(RunOutcome outcome) {
    Stop();
    if (m_onFinished)
        m_onFinished(outcome);
}

}  // namespace pixcinch
