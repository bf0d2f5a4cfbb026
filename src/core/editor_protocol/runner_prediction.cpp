// One answer read from a started editor, and the prediction over it.

#include "core/editor_protocol/runner_prediction.h"

#include <mutex>
#include <optional>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/one_answer.h"
#include "core/editor_protocol/predict_reader.h"

namespace pixcinch::editor_protocol {
namespace {

// The editor of a prediction, which the event thread may end while a
// background thread reads it.
struct Running {
    // Guards both fields below, which the background function and the job's destructor share.
    std::mutex mutex;
    // Null until the editor has started, and again once its answer has been read.
    std::shared_ptr<RunningEditor> editor;
    bool dropped = false;
};

// Reads to the end within the cap and the deadline; the editor is ended at
// either.
EditorOutcome ReadToEnd(RunningEditor& editor, const AnswerLimits& limits) {
    // One deadline for the whole answer, fixed before the first read, so an editor that trickles
    // out bytes gains no time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.deadlineMs);
    AnswerBuffer answer(limits);
    EditorOutcome outcome;
    std::string chunk;
    for (;;) {
        chunk.clear();
        const RunningEditor::Got got = editor.Read(chunk, 4096, deadline);
        if (got == RunningEditor::Got::End)
            break;
        if (got == RunningEditor::Got::Late) {
            outcome.timedOut = true;
            break;
        }
        if (!answer.Add(chunk)) {
            outcome.overflowed = true;
            break;
        }
    }
    // Ended before Crashed() is asked. Whatever that then reports, AnswerOf looks at the overflow
    // and the deadline first.
    if (outcome.timedOut || outcome.overflowed)
        editor.End();
    outcome.crashed = editor.Crashed();
    outcome.output = answer.Text();
    return outcome;
}

class RunnerPredictionJob final : public PredictionJob {
public:
    explicit RunnerPredictionJob(std::shared_ptr<Running> running)
        : m_running(std::move(running)) {}
    ~RunnerPredictionJob() override {
        // Done before the lock is taken, so the task is not destroyed while holding a mutex that
        // the background function needs too.
        task.reset();  // no answer after this
        std::lock_guard lock(m_running->mutex);
        // Covers a drop while the editor is still starting: there is nothing to end yet, so the
        // background function finds this flag and ends it.
        m_running->dropped = true;
        if (m_running->editor)
            m_running->editor->End();
    }
    std::unique_ptr<BackgroundTask> task;

private:
    std::shared_ptr<Running> m_running;
};

}  // namespace

Result<std::string> RunForAnswer(EditorRunner& runner, const std::vector<std::string>& arguments,
                                 const AnswerLimits& limits) {
    Result<std::unique_ptr<RunningEditor>> started = runner.Start(arguments);
    if (!started)
        return started.status();
    // The editor is owned here and lives until its answer has been read and copied.
    return AnswerOf(ReadToEnd(*started.value(), limits));
}

std::unique_ptr<PredictionJob> StartPredictionOver(
    EditorRunner& runner, Background& background, const AnswerLimits& limits,
    const std::vector<std::string>& arguments,
    std::function<void(const Result<PredictedRun>&)> done) {
    auto running = std::make_shared<Running>();
    auto job = std::make_unique<RunnerPredictionJob>(running);
    // Filled by the background function and read by the finishing one; shared so that it lasts as
    // long as either of them.
    auto outcome = std::make_shared<std::optional<Result<PredictedRun>>>();
    // The runner is captured by pointer and must outlive the background function; arguments and
    // limits are copied.
    job->task = background.Run(
        [runner = &runner, running, outcome, arguments, limits] {
            Result<std::unique_ptr<RunningEditor>> started = runner->Start(arguments);
            if (!started) {
                *outcome = started.status();
                return;
            }
            std::shared_ptr<RunningEditor> editor(started.Take());
            {
                // Held only to publish the editor, not while reading. Otherwise the job's
                // destructor would wait on the event thread for the read to finish, perhaps until
                // the deadline.
                std::lock_guard lock(running->mutex);
                // Dropped during Start: the editor is ended at once, and the read below then runs
                // on an ended editor.
                if (running->dropped)
                    editor->End();
                running->editor = editor;
            }
            const Result<std::string> answer = AnswerOf(ReadToEnd(*editor, limits));
            *outcome = answer ? ReadPredictAnswer(*answer) : Result<PredictedRun>(answer.status());
            // Withdrawn under the lock, so a later drop does not end an editor already read. The
            // local pointer still holds it until this function returns, after the lock is
            // released.
            std::lock_guard lock(running->mutex);
            running->editor.reset();
        },
        [outcome, done = std::move(done)] {
            // If the background function stored nothing, the caller still gets a result: the
            // failure for no answer.
            done(*outcome
                     ? **outcome
                     : Result<PredictedRun>(Status::Failure(FailureText(EditorFailure::NoAnswer))));
        });
    return job;
}

}  // namespace pixcinch::editor_protocol
