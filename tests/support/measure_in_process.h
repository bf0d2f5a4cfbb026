#pragma once

// The editor's --measure answer worked out in the test's own process, for
// tests of the window and its presenter that measure real pictures without
// starting the editor program.

#include <string>

#include "core/platform/status.h"
#include "editor/measure.h"

namespace pixcinch::test {

inline Result<std::string> MeasureInProcess(const std::string& picture) {
    return editor::MeasureAnswer(picture) + "\n";
}

}  // namespace pixcinch::test
