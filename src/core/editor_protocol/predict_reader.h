#pragma once

// Reading the editor's answer to --predict: exactly one line,
// "WIDTH HEIGHT BYTES KEPT" (the upright result's sides, 1 to 65535, its
// bytes, 1 to kMaxPredictedBytes, and what it keeps of the details, as
// editor_modes.h's KeptField writes it; an older editor's answer without
// KEPT is read with nothing known of them) or "error: REASON". Anything else is the
// window's refusal; a reason is shown in the window's words, the editor's
// own following as plain text.

#include <cstdint>
#include <string>

#include "core/platform/editor_channel.h"
#include "core/platform/status.h"

namespace pixcinch::editor_protocol {

// The editor may write no file larger than this (its file size limit), so no
// prediction is.
inline constexpr std::int64_t kMaxPredictedBytes = std::int64_t(1) << 30;

Result<PredictedRun> ReadPredictAnswer(const std::string& answer);

}  // namespace pixcinch::editor_protocol
