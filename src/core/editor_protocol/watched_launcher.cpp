// Watching a running editor's work folder, and ending an editor that fills it.

#include "core/editor_protocol/watched_launcher.h"

#include <algorithm>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/editor_modes.h"

namespace pixcinch::editor_protocol {
namespace {

// One editor's folder: what it held when the editor started, and a timer
// that looks again every kWorkFolderPollMs. Shared with the timer's handler,
// so a handler that ends the watch's owner finishes first.
class FolderWatch : public std::enable_shared_from_this<FolderWatch> {
public:
    // Must be owned by a shared_ptr, as WatchFor does, because Start takes weak_from_this.
    FolderWatch(FileSystem& files, Clock& clock, std::string folder, std::int64_t cap)
        : m_files(files), m_timer(clock.CreateTimer()), m_folder(std::move(folder)), m_cap(cap) {}

    // Starts watching; `full` is called once, when the editor went over.
    void Start(std::function<void()> full) {
        const Result<FolderContents> start =
            m_files.ReadFolder(m_folder, WatchedEditorLauncher::kMaxEntries);
        if (start)
            m_start = *start;
        m_full = std::move(full);
        // The handler holds a weak pointer, since the watch owns the timer and a strong one would
        // keep both alive for ever. Locking it keeps the watch alive until Look returns, even if
        // its owner lets go meanwhile.
        m_timer->SetHandler([weak = weak_from_this()] {
            if (const std::shared_ptr<FolderWatch> watch = weak.lock())
                watch->Look();
        });
        m_timer->Arm(kWorkFolderPollMs);
    }
    // Dropping `m_full` also drops the owner's pointer captured in it, so a stopped watch can't
    // call back into an owner that is gone.
    void Stop() {
        m_timer->Disarm();
        m_full = nullptr;
    }

    // Removes the files the editor added, once it has been ended.
    void RemoveAdded() {
        const Result<FolderContents> now =
            m_files.ReadFolder(m_folder, WatchedEditorLauncher::kMaxEntries);
        if (!now)
            return;
        // Names decide what was added: a file that was there at the start stays, even if the
        // editor has since made it larger.
        for (const std::string& name : now->names) {
            if (std::find(m_start.names.begin(), m_start.names.end(), name) != m_start.names.end())
                continue;
            const std::string path = m_folder + Separator() + name;
            // Folders the editor made are left in place, and a file that can't be deleted doesn't
            // stop the rest from being removed.
            if (m_files.KindOf(path) == PathKind::File)
                (void)m_files.DeleteFile(path);
        }
    }

private:
    void Look() {
        const Result<FolderContents> now =
            m_files.ReadFolder(m_folder, WatchedEditorLauncher::kMaxEntries);
        // A folder with more entries than are looked at is over its cap too.
        if (!now || now->bytes - m_start.bytes > m_cap) {
            // `m_full` is moved to a local before the call, because the owner's handler may call
            // Stop, which clears the member while the function is still running.
            if (auto full = std::exchange(m_full, nullptr))
                full();
            return;
        }
        // The timer fires once per arming, so the next look is set only after this one found room:
        // with 5 MB at the start and a cap of 20 MB, 25 MB goes on and one byte more ends it.
        m_timer->Arm(kWorkFolderPollMs);
    }
    // A backslash only when the folder has backslashes and no slash: `C:\work` gives a backslash,
    // `C:/work` or a bare `work` a slash.
    char Separator() const {
        return m_folder.find('\\') != std::string::npos && m_folder.find('/') == std::string::npos
                   ? '\\'
                   : '/';
    }

    FileSystem& m_files;
    std::unique_ptr<OneShotTimer> m_timer;
    std::string m_folder;
    std::int64_t m_cap;
    // The baseline both for the growth in bytes and for which names RemoveAdded spares.
    FolderContents m_start;
    std::function<void()> m_full;
};

// A picture whose size can't be read counts as 0 bytes, and gets the cap WorkFolderCap gives for
// that.
std::shared_ptr<FolderWatch> WatchFor(FileSystem& files, Clock& clock, const std::string& picture,
                                      const std::string& folder) {
    const Result<std::int64_t> bytes = files.FileSize(picture);
    return std::make_shared<FolderWatch>(files, clock, folder, WorkFolderCap(bytes ? *bytes : 0));
}

// A session's channel, with its folder watched.
class WatchedChannel final : public EditorChannel {
public:
    WatchedChannel(std::shared_ptr<EditorChannel> inner, std::shared_ptr<FolderWatch> watch)
        : m_inner(std::move(inner)), m_watch(std::move(watch)) {
        m_inner->SetAnswerHandler([this](const std::string& line) { Answer(line); });
        m_inner->SetExitHandler([this](const std::string& how) {
            // Stopped before the exit is passed on, so a later look can't report the same editor a
            // second time as overfull.
            m_watch->Stop();
            Exited(how);
        });
        m_watch->Start([this] { Overfilled(); });
    }
    ~WatchedChannel() override { Stop(); }

    void Send(const std::string& record) override { m_inner->Send(record); }
    void Stop() override {
        m_watch->Stop();
        // Both handlers hold a bare `this` and the inner channel is shared, so they are cleared
        // before it is stopped: it can't call into a destroyed wrapper, nor report this stop as an
        // exit.
        m_inner->SetAnswerHandler(nullptr);
        m_inner->SetExitHandler(nullptr);
        m_inner->Stop();
    }
    bool IsRunning() const override { return m_inner->IsRunning(); }

private:
    void Overfilled() {
        Stop();
        m_watch->RemoveAdded();
        // Stop has cleared the inner exit handler, so this is the one exit the listener hears,
        // after the added files have been dealt with.
        Exited(FailureReason(EditorFailure::WorkFolderFull));
    }

    std::shared_ptr<EditorChannel> m_inner;
    std::shared_ptr<FolderWatch> m_watch;
};

// A prediction, with its folder watched.
class WatchedJob final : public PredictionJob {
public:
    WatchedJob(std::shared_ptr<FolderWatch> watch,
               std::function<void(const Result<PredictedRun>&)> done)
        : m_watch(std::move(watch)), m_done(std::move(done)) {}
    ~WatchedJob() override { m_watch->Stop(); }

    void Start(EditorLauncher& inner, const std::string& picture, const ShrinkTarget& target,
               const std::string& folder) {
        m_job = inner.StartPrediction(picture, target, folder,
                                      [this](const Result<PredictedRun>& result) {
                                          m_watch->Stop();
                                          Finish(result);
                                      });
        m_watch->Start([this] {
            m_job.reset();  // ends the editor; its answer never comes
            m_watch->RemoveAdded();
            Finish(Status::Failure(FailureText(EditorFailure::WorkFolderFull)));
        });
    }

private:
    // Taking `m_done` out first means it is called at most once, whichever comes first, the
    // prediction's result or a full folder.
    void Finish(const Result<PredictedRun>& result) {
        // The handler may drop this job: nothing of it is touched afterwards.
        if (auto done = std::exchange(m_done, nullptr))
            done(result);
    }

    std::shared_ptr<FolderWatch> m_watch;
    std::function<void(const Result<PredictedRun>&)> m_done;
    // Declared last, so it is destroyed first, while the watch and `m_done` that its callback uses
    // still exist.
    std::unique_ptr<PredictionJob> m_job;
};

}  // namespace

Result<std::shared_ptr<EditorChannel>> WatchedEditorLauncher::StartEditor(
    const std::string& picture, const std::string& workFolder) {
    auto watch = WatchFor(m_files, m_clock, picture, workFolder);
    // The rule is set on this launcher, so it is handed to the inner one before each start.
    m_inner.SetDetailsRule(detailsRule());
    Result<std::shared_ptr<EditorChannel>> started = m_inner.StartEditor(picture, workFolder);
    if (!started)
        return started;
    return std::shared_ptr<EditorChannel>(
        std::make_shared<WatchedChannel>(started.Take(), std::move(watch)));
}

std::unique_ptr<PredictionJob> WatchedEditorLauncher::StartPrediction(
    const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
    std::function<void(const Result<PredictedRun>&)> done) {
    auto job =
        std::make_unique<WatchedJob>(WatchFor(m_files, m_clock, picture, scratchFolder), done);
    m_inner.SetDetailsRule(detailsRule());
    job->Start(m_inner, picture, target, scratchFolder);
    return job;
}

}  // namespace pixcinch::editor_protocol
