#include "automation/key_script_runner.h"

#include "platform/clock.h"
#include "platform/editor_channel.h"

namespace pixcinch {

KeyScriptRunner::KeyScriptRunner(Clock& clock, EditorLauncher& editors, InputsProvider inputs)
    : m_clock(clock), m_editors(editors), m_inputs(std::move(inputs)) {
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        m_timers[i] = m_clock.CreateTimer();
        const int step = int(i) + 1;
        m_timers[i]->SetHandler([this, step] { RunStep(step); });
    }
    m_answerTimeout = m_clock.CreateTimer();
    m_answerTimeout->SetHandler([this] {
        Fail(QStringLiteral("The image editor stopped answering, so the picture was not shrunk."));
    });
}

KeyScriptRunner::~KeyScriptRunner() {
    Stop();
}

namespace {

// A record ends at a line feed, and the notation has no way to type one or any
// other control character: such a name would reach the editor cut in two.
Status CheckTypable(const KeyScriptInputs& inputs) {
    for (const QString* text : {&inputs.fileName, &inputs.keysTempDir, &inputs.appPath}) {
        for (const QChar c : *text) {
            if (c.category() == QChar::Other_Control)
                return Status::Failure(
                    QStringLiteral(
                        "The name \"%1\" contains a line break or another control character, "
                        "which cannot be typed into the image editor. Rename the picture "
                        "or its folder and try again.")
                        .arg(QString(*text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        }
    }
    return Status::Ok();
}

}  // namespace

Status KeyScriptRunner::StartResize() {
    Stop();
    m_run = m_inputs();
    if (Status typable = CheckTypable(m_run); !typable)
        return typable;
    Result<std::shared_ptr<EditorChannel>> started = m_editors.StartEditor();
    if (!started)
        return started.status();
    m_editor = *started;
    m_editor->SetAnswerHandler([this](const QString& answer) { OnAnswer(answer); });
    m_editor->SetExitHandler([this](const QString& how) { OnEditorExit(how); });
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
        Finish({RunOutcome::Kind::Finished, QString(), m_lastEditorError});
        return;
    }
    if (!m_editor || !m_editor->IsRunning()) {
        Fail(QStringLiteral("The image editor ended before the picture was shrunk."));
        return;
    }
    m_waitingForStep = step;
    m_answerTimeout->Arm(kAnswerTimeoutMs);
    m_editor->Send(KeysForStep(step, m_run));
}

void KeyScriptRunner::OnAnswer(const QString& answer) {
    if (m_waitingForStep == 0)
        return;  // nothing asked: not an answer to us
    const int step = std::exchange(m_waitingForStep, 0);
    m_answerTimeout->Disarm();
    if (answer.startsWith(QLatin1String("error:")))
        m_lastEditorError = answer.mid(6).trimmed();
    // The next step waits a full interval after these keys were processed.
    const bool last = step == kKeyStepCount;
    m_timers[std::size_t(step)]->Arm(last ? kFinalDelayMs : kStepIntervalMs);
}

void KeyScriptRunner::OnEditorExit(const QString& how) {
    // Quitting is the last step's whole point; before that, it is a failure.
    const bool quitAsAsked = m_waitingForStep == 0 && m_timers[kKeyStepCount]->IsArmed();
    if (m_waitingForStep == kKeyStepCount || quitAsAsked) {
        if (m_waitingForStep == kKeyStepCount)
            OnAnswer(QStringLiteral("ok"));
        return;
    }
    Fail(QStringLiteral("The image editor ended before the picture was shrunk (%1).").arg(how));
}

void KeyScriptRunner::Fail(const QString& problem) {
    Finish({RunOutcome::Kind::Failed, problem, m_lastEditorError});
}

void KeyScriptRunner::Finish(RunOutcome outcome) {
    Stop();
    if (m_onFinished)
        m_onFinished(outcome);
}

}  // namespace pixcinch
