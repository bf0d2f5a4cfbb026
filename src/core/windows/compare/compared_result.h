#pragma once

// What the main window tells an open Compare window: the picture its
// Original column shows, and the result a run at the slider's percentage
// gives, as far as it is known.

#include <cstdint>
#include <string>

namespace pixcinch {

struct ComparedResult {
    enum class Kind {
        None,          // nothing to compare with yet
        Working,       // the prediction at `percent` is being worked out
        Predicted,     // `file` holds the prediction at `percent`
        NoPrediction,  // the prediction at `percent` failed, for `reason`
        Shrunk,        // `file` is a run's work file, shrunk at `percent`
    };
    std::string original;
    Kind kind = Kind::None;
    int percent = 0;
    std::string file;
    std::int64_t bytes = 0;
    std::string reason;
};

// An open Compare window, which the main window keeps up to date.
class ResultFollower {
public:
    virtual ~ResultFollower() = default;
    virtual void Follow(const ComparedResult& result) = 0;
};

}  // namespace pixcinch
