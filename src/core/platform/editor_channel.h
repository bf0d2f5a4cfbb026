#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/details_rule.h"
#include "core/platform/shrink_target.h"
#include "core/platform/status.h"

namespace pixcinch {

// A running image editor that takes keystrokes through a private channel
// rather than from whichever window happens to be active, so a click
// elsewhere during a run can never type a file path into another program.
//
// One record per send: keystroke notation, one line. The editor answers each
// record with one line: "ok" or "error: <reason>".
class EditorChannel {
public:
    virtual ~EditorChannel() = default;

    virtual void Send(const std::string& record) = 0;
    // Ends the editor if it is still running; no handler is called afterwards.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;

    void SetAnswerHandler(std::function<void(const std::string&)> handler) {
        m_onAnswer = std::move(handler);
    }
    // Called once when the editor ends by itself (quit, crash); with how it ended.
    void SetExitHandler(std::function<void(const std::string&)> handler) {
        m_onExit = std::move(handler);
    }

protected:
    void Answer(const std::string& line) {
        if (m_onAnswer)
            m_onAnswer(line);
    }
    void Exited(const std::string& how) {
        if (m_onExit)
            m_onExit(how);
    }

private:
    std::function<void(const std::string&)> m_onAnswer;
    std::function<void(const std::string&)> m_onExit;
};

// What a shrink run would save: the upright picture's size and its bytes.
struct PredictedRun {
    int width = 0;
    int height = 0;
    std::int64_t bytes = 0;
    // What it keeps of the picture's details; nothing when the editor did
    // not say (an editor older than the rule).
    std::optional<KeptDetails> kept;
};

// A prediction being worked out. Dropping it stops the work; its handler is
// then never called.
class PredictionJob {
public:
    virtual ~PredictionJob() = default;
};

class EditorLauncher {
public:
    virtual ~EditorLauncher() = default;

    // What of a picture's details every editor started from now on keeps,
    // for runs and predictions alike, so a prediction stays true of its run.
    void SetDetailsRule(DetailsRule details) { m_details = details; }
    DetailsRule detailsRule() const { return m_details; }
    // Starts the editor program for a run on `picture`, which it may read,
    // saving into `workFolder`, the one folder it may write to; the channel
    // is live when this returns ok.
    virtual Result<std::shared_ptr<EditorChannel>> StartEditor(const std::string& picture,
                                                               const std::string& workFolder) = 0;

    // Starts working out, in the editor program, what a run to `target` (a
    // percentage, or a size in pixels) would save from `picture`; the editor
    // keeps its scratch file in `scratchFolder`. `done` is called once,
    // later, on the event thread.
    virtual std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) = 0;

    // Measures the picture in the editor program (`--measure`) and returns its
    // answer line unread; the failure says why there is none (the editor could
    // not start, or stopped without answering). Waits for the editor, so it is
    // called off the event thread, from any thread.
    virtual Result<std::string> MeasureInEditor(const std::string& picture) = 0;

    // Has the editor program (`--png`) write `picture` as the clipboard's
    // picture data into `folder`: a PNG and a device-independent bitmap
    // (editor_protocol::kClipboardPng, kClipboardDib); returns its answer
    // line unread. Waits for the editor, so it is called off the event thread.
    virtual Result<std::string> ClipboardPicturesInEditor(const std::string& picture,
                                                          const std::string& folder) {
        (void)picture;
        (void)folder;
        return Status::Failure("the image editor cannot make pictures for the clipboard here");
    }

private:
    DetailsRule m_details = DetailsRule::DateAndCamera;
};

}  // namespace pixcinch
