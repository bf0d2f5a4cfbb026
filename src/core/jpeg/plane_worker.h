#pragma once

// Resampling one plane of the picture on a thread of its own, beside the
// other planes on the caller's: where the resampling holds up the decoding
// (the q75 4:4:4 forest photo at 95 % keeps the decoder waiting a fifth of
// its time), its colour planes are resampled at once. The worker gathers
// its plane's new rows of each decoded iMCU row, and the caller hands them
// on, so that everything after the resampling stays on the caller's thread
// and the file is the same either way.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/jpeg/decode_rows.h"
#include "core/jpeg/resampler.h"

namespace pixcinch::jpeg {

class PlaneWorker {
public:
    // `outputWidth`: the bytes of each new row.
    explicit PlaneWorker(int outputWidth);
    ~PlaneWorker();
    PlaneWorker(const PlaneWorker&) = delete;
    PlaneWorker& operator=(const PlaneWorker&) = delete;

    // The sink the plane's resampler is made with: keeps each new row.
    Resampler::RowSink Collector();
    // After the resampler is made; before the first Start.
    void Use(Resampler& resampler) { resampler_ = &resampler; }

    // Resamples this plane's rows of one decoded iMCU row, on the worker.
    void Start(const RawRows::Component& plane);
    // Waits for them, and hands each new row to `onward` in order; false
    // once `onward` refused one.
    bool HandOn(const std::function<bool(const std::uint8_t* row)>& onward);

private:
    void Run();

    int outputWidth_;
    Resampler* resampler_ = nullptr;
    int rowsIn_ = 0;
    std::vector<std::uint8_t> rows_;             // the new rows of the current iMCU row
    const RawRows::Component* plane_ = nullptr;  // to resample, under mutex_
    bool busy_ = false, stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace pixcinch::jpeg
