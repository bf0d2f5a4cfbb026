#pragma once

// The editor program's modes as the window starts them: each mode's
// arguments and the limits its answer is held to. Both launchers build their
// command lines here, so a mode is added in one place.
//
//   --measure PICTURE                  one line: the size, or why there is none
//   --predict PERCENT PICTURE FOLDER   one line: "WIDTH HEIGHT BYTES" or "error: REASON"
//   --session PICTURE FOLDER           one line for each record sent: "ok" or "error: REASON"
//   --sandbox-report --one-line        one line: the lock-down's layers
//   --png PICTURE FOLDER               one line: "ok" or "error: REASON"; writes
//                                      kClipboardPng and kClipboardDib into FOLDER
//
// Whatever the editor writes beyond a mode's cap, or after its deadline, ends
// it: an editor taken over by a hostile picture can make the window wait no
// longer, nor hold more of its memory, than a real answer would.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/shrink_target.h"

namespace pixcinch::editor_protocol {

// What one mode's answer is held to.
struct AnswerLimits {
    std::size_t
        maxBytes;    // the longest answer (for a session: the longest line), line end included
    int deadlineMs;  // how long the window waits for it
};

// A 300-megapixel picture, the largest measured, decodes in about 15 s; a
// reason is at most 1024 bytes (kMaxMeasureDetail) and its words.
inline constexpr AnswerLimits kMeasureLimits{1100, 60'000};
// A prediction decodes, shrinks and encodes the picture once; a reason may
// quote a path.
inline constexpr AnswerLimits kPredictLimits{8192, 120'000};
// Each answer of a session; the deadline is the one the key script's runner
// and Shrink All wait for each record.
inline constexpr AnswerLimits kSessionLimits{8192, 60'000};
inline constexpr AnswerLimits kSandboxReportLimits{2048, 10'000};
// The clipboard's pictures decode one result and write it twice, uncompressed
// once; a reason may quote a path.
inline constexpr AnswerLimits kClipboardLimits{8192, 120'000};

// Every mode's limits, as a launcher holds them (tests shorten the deadlines).
struct EditorLimits {
    AnswerLimits measure = kMeasureLimits;
    AnswerLimits predict = kPredictLimits;
    AnswerLimits session = kSessionLimits;
    AnswerLimits sandboxReport = kSandboxReportLimits;
    AnswerLimits clipboard = kClipboardLimits;
};

// The longest reason the editor writes in a --predict or --session answer,
// in bytes; it cuts longer ones at a character boundary.
inline constexpr std::size_t kMaxReasonBytes = 4000;

std::vector<std::string> MeasureArguments(const std::string& picture);
std::vector<std::string> PredictArguments(const ShrinkTarget& target, const std::string& picture,
                                          const std::string& scratchFolder);
// The editor's reading of --predict's first argument ("37", "1600x1067");
// nothing for any other text.
std::optional<ShrinkTarget> ParsePredictTarget(const std::string& text);
std::vector<std::string> SessionArguments(const std::string& picture,
                                          const std::string& workFolder);
std::vector<std::string> SandboxReportArguments();
std::vector<std::string> ClipboardArguments(const std::string& picture, const std::string& folder);

// The names --png writes in its folder.
inline constexpr const char* kClipboardPng = "clipboard.png";
inline constexpr const char* kClipboardDib = "clipboard.dib";

// How much an editor may add to its work folder while it runs: a JPEG result
// is never larger than its original (the codec retries until it is not), and
// a run holds at most the result, its hidden copy and a pass's file, so four
// times the picture, and never less than the floor.
inline constexpr std::int64_t kWorkFolderFloorBytes = std::int64_t(64) << 20;
std::int64_t WorkFolderCap(std::int64_t pictureBytes);
// How often a running editor's work folder is looked at.
inline constexpr int kWorkFolderPollMs = 250;

}  // namespace pixcinch::editor_protocol
