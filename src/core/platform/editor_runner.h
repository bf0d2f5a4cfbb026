#pragma once

// Starting the editor program and speaking to it through its standard
// streams, as both systems do it: the core's readers and picture viewer are
// written once over this, and each system gives one implementation
// (posix/editor_process.*, win32/win32_sandboxed_process.*) that starts the
// editor locked down as every editor is started.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/status.h"

namespace pixcinch {

// One started editor. Dropping it ends the editor if it is still running and
// waits for it, so none outlives its owner.
class RunningEditor {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    virtual ~RunningEditor() = default;

    // Writes all the bytes to its standard input; false once it has gone.
    virtual bool Write(std::string_view bytes) = 0;

    enum class Got { Bytes, End, Late };
    // Waits until some of its output has arrived and appends at most `most`
    // bytes of it to `into` (Bytes); End once its output has ended (it ended,
    // or was ended); Late at the deadline.
    virtual Got Read(std::string& into, std::size_t most, Deadline deadline) = 0;

    // Ends it now. Safe from any thread, also while another one reads.
    virtual void End() = 0;

    // Waits for it to end (once its output has), and tells whether it was
    // ended by a signal, or the system's report of a crash, rather than
    // ending by itself with an exit code.
    virtual bool Crashed() = 0;
};

// Why no editor runs, in the words every launcher and runner uses: none at
// the places it may be installed (`places`, as the user may look for them),
// or the system refused to start it (`why`, the system's words).
inline std::string EditorNotFound(const std::string& places) {
    return "The image editor \"" + places + "\" was not found";
}
inline std::string EditorNotStarted(const std::string& program, const std::string& why) {
    return "The image editor \"" + program + "\" could not be started: " + why;
}

class EditorRunner {
public:
    virtual ~EditorRunner() = default;
    // Starts the editor with these arguments, no shell, with the system's
    // lock-down and an environment that holds nothing of the user's session.
    virtual Result<std::unique_ptr<RunningEditor>> Start(
        const std::vector<std::string>& arguments) = 0;
};

}  // namespace pixcinch
