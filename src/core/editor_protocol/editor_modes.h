#pragma once

// The editor program's modes as the window starts them: each mode's
// arguments and the limits its answer is held to. Both launchers build their
// command lines here, so a mode is added in one place.
//
//   --measure PICTURE                  one line: the size, or why there is none
//   --predict PERCENT PICTURE FOLDER [--details=RULE]
//                                      one line: "WIDTH HEIGHT BYTES KEPT" or "error: REASON"
//   --session PICTURE FOLDER [--details=RULE]
//                                      one line for each record sent: "ok" or "error: REASON"
//
// RULE is what of the picture's details (Exif) the saved picture keeps
// (DetailsOption); without it the editor keeps the date and the camera.
// KEPT says what the predicted picture holds (KeptField).
//   --sandbox-report --one-line        one line: the lock-down's layers
//   --pixels MAXW MAXH PICTURE         the picture's pixels (pixel_answer.h), upright,
//                                      sRGB, fitted within MAXW x MAXH
//   --view-session ORIGINAL FOLDER     first "sizes OW OH 0 0"; then for each record
//                                      "result NAME" (a file in FOLDER) its sizes line,
//                                      and for "view original|result X Y W H OUTW OUTH"
//                                      the region's pixels at OUTW x OUTH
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
#include <string_view>
#include <vector>

#include "core/platform/details_rule.h"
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
// A preview decodes the whole picture once, like a measurement; its answer
// is the header and at most kMaxPixelBytes of rows (pixel_answer.h).
inline constexpr AnswerLimits kPixelsLimits{(std::size_t(64) << 20) + 24, 60'000};
// A view session's lines: its start and each result decode a whole picture.
inline constexpr AnswerLimits kViewSizesLimits{8192, 60'000};
// One region of two pictures held decoded: a crop and a scale.
inline constexpr AnswerLimits kViewRegionLimits{(std::size_t(64) << 20) + 24, 10'000};
// The clipboard's pictures decode one result and write it twice, uncompressed
// once; a reason may quote a path.
inline constexpr AnswerLimits kClipboardLimits{8192, 120'000};

// Every mode's limits, as a launcher holds them (tests shorten the deadlines).
struct EditorLimits {
    AnswerLimits measure = kMeasureLimits;
    AnswerLimits predict = kPredictLimits;
    AnswerLimits session = kSessionLimits;
    AnswerLimits sandboxReport = kSandboxReportLimits;
    AnswerLimits pixels = kPixelsLimits;
    AnswerLimits viewSizes = kViewSizesLimits;
    AnswerLimits viewRegion = kViewRegionLimits;
    AnswerLimits clipboard = kClipboardLimits;
};

// The longest reason the editor writes in a --predict or --session answer,
// in bytes; it cuts longer ones at a character boundary.
inline constexpr std::size_t kMaxReasonBytes = 4000;

std::vector<std::string> MeasureArguments(const std::string& picture);
std::vector<std::string> PredictArguments(const ShrinkTarget& target, const std::string& picture,
                                          const std::string& scratchFolder,
                                          DetailsRule details = DetailsRule::DateAndCamera);
// The editor's reading of --predict's first argument ("37", "1600x1067");
// nothing for any other text.
std::optional<ShrinkTarget> ParsePredictTarget(const std::string& text);
// The file a prediction saves in its scratch folder, and keeps there until
// the next prediction: the picture a run at its target would save.
inline constexpr const char* kPredictionFile = "prediction.jpg";
std::vector<std::string> SessionArguments(const std::string& picture, const std::string& workFolder,
                                          DetailsRule details = DetailsRule::DateAndCamera);

// The details rule on the command line: "--details=date-camera",
// "--details=location" (the date, the camera and the position) or
// "--details=none"; the editor reads nothing else as a rule.
std::string DetailsOption(DetailsRule details);
std::optional<DetailsRule> ParseDetailsOption(const std::string& text);

// What a prediction keeps, as the last field of its answer: "kept:" and
// "date", "camera", "location" in that order, comma-separated, or "none".
std::string KeptField(const KeptDetails& kept);
std::optional<KeptDetails> ParseKeptField(std::string_view field);
std::vector<std::string> SandboxReportArguments();
std::vector<std::string> PixelsArguments(int maxWidth, int maxHeight, const std::string& picture);
std::vector<std::string> ViewSessionArguments(const std::string& original,
                                              const std::string& folder);
// The editor's reading of --pixels' sides and of a view's numbers: plain
// digits, 1 to 65535.
std::optional<int> ParseSide(const std::string& text);
// Whether a view session's "result NAME" names a file inside its folder:
// a plain name, no separator, no "." or "..", no control character.
bool IsPlainFileName(const std::string& name);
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
