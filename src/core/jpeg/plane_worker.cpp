// A plane resampled on a thread of its own, an iMCU row at a time.

#include "core/jpeg/plane_worker.h"

namespace pixcinch::jpeg {

// The thread starts here, so thread_ must stay the last member: Run uses the others at once.
PlaneWorker::PlaneWorker(int outputWidth) : outputWidth_(outputWidth), thread_([this] { Run(); }) {}

PlaneWorker::~PlaneWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// The worker fills rows_ without the lock; the caller leaves it alone until busy_ is false.
Resampler::RowSink PlaneWorker::Collector() {
    return [this](const std::uint8_t* row) {
        rows_.insert(rows_.end(), row, row + outputWidth_);
        return true;
    };
}

// The plane's buffers must stay unchanged until HandOn returns, and each Start needs its HandOn
// before the next.
void PlaneWorker::Start(const RawRows::Component& plane) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        plane_ = &plane;
        busy_ = true;
    }
    changed_.notify_all();
}

bool PlaneWorker::HandOn(const std::function<bool(const std::uint8_t* row)>& onward) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    bool accepted = true;
    // After a refusal the remaining rows are dropped.
    for (std::size_t at = 0; accepted && at < rows_.size(); at += std::size_t(outputWidth_)) {
        accepted = onward(rows_.data() + at);
    }
    rows_.clear();
    return accepted;
}

void PlaneWorker::Run() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        // Work already started is finished before stopping.
        if (!busy_) {
            return;
        }
        const RawRows::Component& plane = *plane_;
        lock.unlock();
        // Raw output comes in whole blocks: the rows past the plane's
        // height are padding.
        for (int r = 0; r < plane.rowsPerCall && rowsIn_ < plane.height; ++r, ++rowsIn_) {
            resampler_->PushRow(plane.pointers[std::size_t(r)]);
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace pixcinch::jpeg
