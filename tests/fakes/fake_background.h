#pragma once

// Background work that waits for the test: Run only queues it, and the test
// says when each piece finishes, so it can look at the window meanwhile and
// finish pieces in any order. Standard C++ only, for presenter tests and
// Qt tests alike.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/platform/background.h"

namespace pixcinch::fakes {

class FakeBackground final : public Background {
public:
    std::unique_ptr<BackgroundTask> Run(std::function<void()> work,
                                        std::function<void()> done) override {
        auto wanted = std::make_shared<bool>(true);
        m_queued.push_back({std::move(work), std::move(done), wanted});
        return std::make_unique<Task>(wanted);
    }

    // Pieces of work not finished yet, dropped ones included.
    std::size_t Queued() const { return m_queued.size(); }
    // Whether the answer of the queued piece `index` is still wanted.
    bool Wanted(std::size_t index) const { return *m_queued.at(index).wanted; }

    // Runs the queued piece `index` (0 is the oldest) and then its answer,
    // unless the task was dropped meanwhile.
    void Finish(std::size_t index) {
        Piece piece = std::move(m_queued.at(index));
        m_queued.erase(m_queued.begin() + std::ptrdiff_t(index));
        piece.work();
        if (*piece.wanted)
            piece.done();
    }
    // Finishes everything, oldest first, including work that answers queue.
    void FinishAll() {
        while (!m_queued.empty())
            Finish(0);
    }

private:
    class Task final : public BackgroundTask {
    public:
        explicit Task(std::shared_ptr<bool> wanted) : m_wanted(std::move(wanted)) {}
        ~Task() override { *m_wanted = false; }

    private:
        std::shared_ptr<bool> m_wanted;
    };
    struct Piece {
        std::function<void()> work;
        std::function<void()> done;
        std::shared_ptr<bool> wanted;
    };
    std::vector<Piece> m_queued;
};

}  // namespace pixcinch::fakes
