#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/platform/background.h"
#include "frontends/win32/platform/event_queue.h"

namespace pixcinch::win32 {

// Each piece of work on a thread of its own; its answer is posted to the
// window thread's queue and looked up there, so a task dropped on the window
// thread never answers. Destroying the background waits for work still running.
class ThreadBackground final : public Background {
public:
    explicit ThreadBackground(EventQueue& queue) : m_queue(queue) {}
    ~ThreadBackground() override;
    ThreadBackground(const ThreadBackground&) = delete;
    ThreadBackground& operator=(const ThreadBackground&) = delete;

    std::unique_ptr<BackgroundTask> Run(std::function<void()> work,
                                        std::function<void()> done) override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    // Joins the threads whose work has ended; on the window thread only.
    void JoinFinished();

    EventQueue& m_queue;
    std::vector<Worker> m_workers;
};

}  // namespace pixcinch::win32
