#pragma once

// Predictions of several pictures at several percentages, worked out by the
// editor program with at most one editor per core. What is wanted most
// recently goes first: a slider that moved, or a new size limit, makes the
// requests not yet started pointless, while those already running finish
// and are kept, since the window may come back to them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/editor_channel.h"

namespace pixcinch {

class PredictionQueue {
public:
    struct Request {
        int picture;  // the window's number for the picture
        std::string path;
        ShrinkTarget target;  // a percentage, or the picture's size at a longest side
    };
    using Answer = std::function<void(const Request&, const Result<PredictedRun>&)>;

    // One editor at a time per scratch folder: the editor's scratch file has
    // a fixed name in it.
    PredictionQueue(EditorLauncher& editors, std::vector<std::string> scratchFolders,
                    Answer answer);

    // Replaces the requests not yet started by these, the first most wanted.
    // Those already running are left out.
    void Want(const std::vector<Request>& requests);
    // Drops everything about the picture, stopping its editors.
    void Forget(int picture);
    // Drops everything, stopping every editor.
    void Clear();
    bool Busy() const;

private:
    struct Running {
        Request request;
        std::unique_ptr<PredictionJob> job;
    };
    bool IsRunning(const Request& request) const;
    void StartWaiting();
    void Finished(std::size_t slot, const Result<PredictedRun>& result);

    EditorLauncher& m_editors;
    std::vector<std::string> m_scratchFolders;
    Answer m_answer;
    std::vector<Request> m_waiting;
    std::vector<std::unique_ptr<Running>> m_slots;  // one per scratch folder; empty when free
    std::vector<std::unique_ptr<Running>> m_spent;  // answered, not yet destroyed
};

}  // namespace pixcinch
