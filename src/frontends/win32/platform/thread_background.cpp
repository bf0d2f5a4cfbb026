#include "frontends/win32/platform/thread_background.h"

namespace pixcinch::win32 {

namespace {

// The answer lives on the window thread only: the worker gets a weak look at
// it, so dropping the task there is all it takes to drop the answer.
class ThreadTask final : public BackgroundTask {
public:
    explicit ThreadTask(std::function<void()> done)
        : done(std::make_shared<std::function<void()>>(std::move(done))) {}
    ~ThreadTask() override { *wanted = false; }

    const std::shared_ptr<std::atomic<bool>> wanted = std::make_shared<std::atomic<bool>>(true);
    const std::shared_ptr<std::function<void()>> done;
};

}  // namespace

ThreadBackground::~ThreadBackground() {
    for (Worker& worker : m_workers)
        worker.thread.join();
}

void ThreadBackground::JoinFinished() {
    std::erase_if(m_workers, [](Worker& worker) {
        if (!*worker.finished)
            return false;
        worker.thread.join();
        return true;
    });
}

std::unique_ptr<BackgroundTask> ThreadBackground::Run(std::function<void()> work,
                                                      std::function<void()> done) {
    JoinFinished();
    auto task = std::make_unique<ThreadTask>(std::move(done));
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, work = std::move(work), wanted = task->wanted, finished,
                        answer = std::weak_ptr<std::function<void()>>(task->done)] {
        // Work whose answer was dropped before it started is not worth doing.
        if (*wanted) {
            work();
            m_queue.Post([answer] {
                // Held here, the answer outlives a `done` that drops its own task.
                if (const std::shared_ptr<std::function<void()>> call = answer.lock())
                    (*call)();
            });
        }
        *finished = true;
    });
    m_workers.push_back({std::move(thread), std::move(finished)});
    return task;
}

}  // namespace pixcinch::win32
