#pragma once

#include <functional>
#include <memory>

namespace pixcinch {

// Work handed to the background. Dropping it drops its answer: `done` is
// never called afterwards, though the work itself may still run to its end.
class BackgroundTask {
public:
    virtual ~BackgroundTask() = default;
};

// Work that would hold the window up runs away from the event thread, and
// what it found comes back on that thread: decoding a 20-megapixel photo
// takes half a second, a 72-megapixel one over a second.
class Background {
public:
    virtual ~Background() = default;

    // Starts `work` on another thread and returns at once. Once `work` has
    // ended, `done` is called on the event thread as an event of its own,
    // like a timer's tick: never from within Run, and only while the returned
    // task is kept. `work` must touch nothing the event thread uses; it hands
    // its findings to `done` through what both capture.
    virtual std::unique_ptr<BackgroundTask> Run(std::function<void()> work,
                                                std::function<void()> done) = 0;
};

}  // namespace pixcinch
