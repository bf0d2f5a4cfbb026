// Previews and view sessions over started editors.
//
// Each editor is read on a background thread; the event thread may end it at
// any moment (a job dropped, a Compare window closed), so the editor is held
// where both can reach it. A view session's records go one at a time, in the
// order the event thread queued them: the next is sent once the last is
// answered, and a request superseded while queued is never sent.

#include "core/editor_protocol/editor_picture_viewer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/pixel_answer.h"
#include "core/editor_protocol/view_answers.h"

namespace pixcinch::editor_protocol {
namespace {

// The editor of a job or session, reachable from the thread that reads it
// and the one that ends it.
class Held {
public:
    // Keeps a newly started editor, or ends it at once when the owner is gone.
    std::shared_ptr<RunningEditor> Keep(std::unique_ptr<RunningEditor> started) {
        std::shared_ptr<RunningEditor> editor(std::move(started));
        std::lock_guard lock(m_mutex);
        if (m_ended)
            editor->End();
        m_editor = editor;
        return editor;
    }
    // Ends the editor; a later one is ended as it is kept.
    void End() {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        if (m_editor)
            m_editor->End();
    }
    // Forgets the editor, which ends (and is waited for) with its last holder.
    void Drop() {
        std::shared_ptr<RunningEditor> last;
        std::lock_guard lock(m_mutex);
        last = std::move(m_editor);
        if (last)
            last->End();
    }
    bool Ended() {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<RunningEditor> m_editor;
    bool m_ended = false;
};

bool SizeAllowed(int width, int height) {
    return width >= 1 && height >= 1 && width <= 65535 && height <= 65535 &&
           std::uint64_t(width) * std::uint64_t(height) * 3 <= kMaxPixelBytes;
}

Status Refused(const std::string& why) {
    return Status::Failure(why);
}

class Preview final : public PixelJob {
public:
    explicit Preview(std::shared_ptr<Held> held) : m_held(std::move(held)) {}
    ~Preview() override {
        m_task.reset();  // no answer after this
        m_held->End();
    }
    std::unique_ptr<BackgroundTask> m_task;

private:
    std::shared_ptr<Held> m_held;
};

// A view session's editor, touched by one background task at a time.
struct SessionEditor {
    std::string original;
    std::string folder;
    std::shared_ptr<RunningEditor> editor;  // null until open, and after a failure
};

// One record of a view session, as the event thread queued it.
struct Op {
    enum class Kind { Open, Result, View } kind = Kind::Open;
    std::string folder, name;
    ViewRegion region;
    std::function<void(const Result<ComparedSizes>&)> sizesDone;
    std::function<void(const Result<RgbPicture>&)> pixelsDone;
};
struct Outcome {
    std::optional<Result<ComparedSizes>> sizes;
    std::optional<Result<RgbPicture>> pixels;
};

// The work of a view session's records, on a background thread: it holds
// nothing of the session, which may be gone before the work ends.
struct SessionWork {
    EditorRunner* runner;
    EditorLimits limits;

    // The work of one record, on a background thread.
    void Run(const Op& op, SessionEditor& session, Held& held, Outcome& outcome) const {
        if (op.kind == Op::Kind::View) {
            outcome.pixels = View(op.region, session, held);
            return;
        }
        // Told before an editor is started again for its folder.
        if (op.kind == Op::Kind::Result && !IsPlainFileName(op.name)) {
            outcome.sizes = Refused("The result to compare is not a file's name.");
            return;
        }
        if (op.kind == Op::Kind::Open || !session.editor || session.folder != op.folder) {
            outcome.sizes = Start(op.folder, session, held);
            if (op.kind == Op::Kind::Open || !*outcome.sizes)
                return;
        }
        if (!session.editor->Write("result " + op.name + "\n")) {
            outcome.sizes =
                Broken(session, held, Status::Failure(FailureText(EditorFailure::NoAnswer)));
            return;
        }
        outcome.sizes = ReadSizes(session, held);
    }

    Result<ComparedSizes> Start(const std::string& folder, SessionEditor& session,
                                Held& held) const {
        held.Drop();
        session.editor.reset();
        if (held.Ended())
            return Refused("The comparison has ended.");
        std::vector<std::string> arguments = ViewSessionArguments(session.original, folder);
        if (folder.empty())
            arguments.pop_back();  // nowhere to read results from yet
        Result<std::unique_ptr<RunningEditor>> started = runner->Start(arguments);
        if (!started)
            return started.status();
        session.editor = held.Keep(started.Take());
        session.folder = folder;
        // An editor that cannot hold the original has nothing more to show.
        Result<ComparedSizes> sizes = ReadSizesFrom(*session.editor, limits.viewSizes);
        if (!sizes)
            return Broken(session, held, sizes.status());
        return sizes;
    }

    Result<RgbPicture> View(const ViewRegion& region, SessionEditor& session, Held& held) const {
        if (!SizeAllowed(region.outWidth, region.outHeight) || region.width < 1 ||
            region.height < 1 || region.x < 0 || region.y < 0)
            return Refused("The part of the picture to show is not a size it can be shown at.");
        if (!session.editor)
            return Refused("The comparison has ended.");
        const std::string record =
            std::string("view ") +
            (region.picture == ComparedPicture::Original ? "original " : "result ") +
            std::to_string(region.x) + ' ' + std::to_string(region.y) + ' ' +
            std::to_string(region.width) + ' ' + std::to_string(region.height) + ' ' +
            std::to_string(region.outWidth) + ' ' + std::to_string(region.outHeight) + '\n';
        if (!session.editor->Write(record))
            return Broken(session, held, Status::Failure(FailureText(EditorFailure::NoAnswer)));
        bool refused = false;
        Result<RgbPicture> pixels = ReadPixelsFrom(
            *session.editor, region.outWidth, region.outHeight, limits.viewRegion, false, &refused);
        // The editor's own refusal keeps the session; anything else ends it.
        if (!pixels && !refused)
            return Broken(session, held, pixels.status());
        return pixels;
    }

    Result<ComparedSizes> ReadSizes(SessionEditor& session, Held& held) const {
        bool refused = false;
        Result<ComparedSizes> sizes = ReadSizesFrom(*session.editor, limits.viewSizes, &refused);
        if (!sizes && !refused)
            return Broken(session, held, sizes.status());
        return sizes;
    }

    static Status Broken(SessionEditor& session, Held& held, Status failure) {
        held.Drop();
        session.editor.reset();
        return failure;
    }
};

class EditorViewSession final : public ViewSession {
public:
    EditorViewSession(EditorRunner& runner, Background& background, std::string separators,
                      const EditorLimits& limits, const std::string& original)
        : m_runner(runner),
          m_background(background),
          m_separators(std::move(separators)),
          m_limits(limits) {
        m_editor->original = original;
    }
    ~EditorViewSession() override {
        m_task.reset();
        m_held->End();
    }

    void Open(std::function<void(const Result<ComparedSizes>&)> ready) {
        Op op;
        op.kind = Op::Kind::Open;
        op.sizesDone = std::move(ready);
        Queue(std::move(op));
    }

    void SetResult(const std::string& resultFile,
                   std::function<void(const Result<ComparedSizes>&)> done) override {
        Op op;
        op.kind = Op::Kind::Result;
        const std::size_t end = resultFile.find_last_of(m_separators);
        op.folder = end == std::string::npos ? std::string() : resultFile.substr(0, end);
        op.name = end == std::string::npos ? resultFile : resultFile.substr(end + 1);
        op.sizesDone = std::move(done);
        std::erase_if(m_queue, [](const Op& queued) { return queued.kind == Op::Kind::Result; });
        Queue(std::move(op));
    }

    void Request(const ViewRegion& region,
                 std::function<void(const Result<RgbPicture>&)> done) override {
        Op op;
        op.kind = Op::Kind::View;
        op.region = region;
        op.pixelsDone = std::move(done);
        const auto same = [&region](const Op& other) {
            return other.kind == Op::Kind::View && other.region.picture == region.picture;
        };
        std::erase_if(m_queue, same);
        if (m_current && same(*m_current))
            m_currentSuperseded = true;
        Queue(std::move(op));
    }

private:
    void Queue(Op op) {
        m_queue.push_back(std::move(op));
        Next();
    }

    // Sends the next record once the last one is answered.
    void Next() {
        if (m_current || m_queue.empty())
            return;
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_currentSuperseded = false;
        auto outcome = std::make_shared<Outcome>();
        m_task = m_background.Run(
            [work = SessionWork{&m_runner, m_limits}, op = *m_current, outcome, editor = m_editor,
             held = m_held]() { work.Run(op, *editor, *held, *outcome); },
            [this, outcome] { Answered(*outcome); });
    }

    void Answered(const Outcome& outcome) {
        Op op = std::move(*m_current);
        const bool superseded = m_currentSuperseded;
        m_current.reset();
        m_task.reset();
        Next();
        // Last: a handler may drop this session.
        if (op.sizesDone && outcome.sizes)
            op.sizesDone(*outcome.sizes);
        else if (op.pixelsDone && outcome.pixels && !superseded)
            op.pixelsDone(*outcome.pixels);
    }

    EditorRunner& m_runner;
    Background& m_background;
    std::string m_separators;
    EditorLimits m_limits;
    const std::shared_ptr<SessionEditor> m_editor = std::make_shared<SessionEditor>();
    const std::shared_ptr<Held> m_held = std::make_shared<Held>();
    std::deque<Op> m_queue;
    std::optional<Op> m_current;
    bool m_currentSuperseded = false;
    std::unique_ptr<BackgroundTask> m_task;
};

}  // namespace

class EditorPictureViewer::Slots {
public:
    explicit Slots(int count) : m_free(count) {}
    // Waits for a free slot; false (none taken) once `held` has ended.
    bool Take(Held& held) {
        std::unique_lock lock(m_mutex);
        // Looked at again now and then: a job dropped meanwhile stops waiting.
        while (m_free == 0) {
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
            if (held.Ended())
                return false;
        }
        --m_free;
        return true;
    }
    void Give() {
        {
            std::lock_guard lock(m_mutex);
            ++m_free;
        }
        m_changed.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_free;
};

std::shared_ptr<EditorPictureViewer::Slots> EditorPictureViewer::MakeSlots() {
    return std::make_shared<Slots>(std::clamp(int(std::thread::hardware_concurrency()), 2, 8));
}

std::unique_ptr<PixelJob> EditorPictureViewer::StartPreview(
    const std::string& picture, int maxWidth, int maxHeight,
    std::function<void(const Result<RgbPicture>&)> done) {
    auto held = std::make_shared<Held>();
    auto job = std::make_unique<Preview>(held);
    auto outcome = std::make_shared<std::optional<Result<RgbPicture>>>();
    const AnswerLimits limits = m_limits.pixels;
    job->m_task = m_background.Run(
        [runner = &m_runner, gate = m_slots, held, outcome, picture, maxWidth, maxHeight, limits] {
            if (!SizeAllowed(maxWidth, maxHeight)) {
                *outcome = Refused("The preview is not a size a picture can be shown at.");
                return;
            }
            if (held->Ended() || !gate->Take(*held))
                return;
            Result<std::unique_ptr<RunningEditor>> started =
                runner->Start(PixelsArguments(maxWidth, maxHeight, picture));
            if (!started) {
                gate->Give();
                *outcome = started.status();
                return;
            }
            const std::shared_ptr<RunningEditor> editor = held->Keep(started.Take());
            *outcome = ReadPixelsFrom(*editor, maxWidth, maxHeight, limits, true);
            held->Drop();
            gate->Give();
        },
        [outcome, done = std::move(done)] {
            if (*outcome)
                done(**outcome);
            else
                done(Status::Failure(FailureText(EditorFailure::NoAnswer)));
        });
    return job;
}

std::unique_ptr<ViewSession> EditorPictureViewer::StartViewSession(
    const std::string& original, std::function<void(const Result<ComparedSizes>&)> ready) {
    auto session = std::make_unique<EditorViewSession>(m_runner, m_background, m_separators,
                                                       m_limits, original);
    session->Open(std::move(ready));
    return session;
}

}  // namespace pixcinch::editor_protocol
