#pragma once

// How many cores a shrink may count on beyond the threads it keeps busy
// anyway: work that only shortens the wait, at the price of being done
// twice or handed between threads, pays only where there are some.

#include <thread>

namespace pixcinch::jpeg {

inline unsigned SpareCores() {
    // Decoding, resampling, three coding threads and the writing.
    constexpr unsigned kBusy = 6;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > kBusy ? cores - kBusy : 0;
}

}  // namespace pixcinch::jpeg
