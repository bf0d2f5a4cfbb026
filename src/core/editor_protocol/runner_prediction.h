#pragma once

// The one-answer modes over an editor runner, written once for both
// systems: the answer read within its mode's cap and deadline, and a
// prediction (--predict) run on the background and answered on the event
// thread. Dropping a prediction ends its editor at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/background.h"
#include "core/platform/editor_channel.h"
#include "core/platform/editor_runner.h"

namespace pixcinch::editor_protocol {

// Runs the editor to its end and gives its answer unread, or the window's
// words for why there is none (AnswerOf). Blocks: off the event thread.
Result<std::string> RunForAnswer(EditorRunner& runner, const std::vector<std::string>& arguments,
                                 const AnswerLimits& limits);

std::unique_ptr<PredictionJob> StartPredictionOver(
    EditorRunner& runner, Background& background, const AnswerLimits& limits,
    const std::vector<std::string>& arguments,
    std::function<void(const Result<PredictedRun>&)> done);

}  // namespace pixcinch::editor_protocol
