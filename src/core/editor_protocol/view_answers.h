#pragma once

// Reading the picture viewer's answers from a running editor: the pixels of
// a preview or a view (pixel_answer.h) and a view session's sizes line,
// "sizes OW OH RW RH" (the result's 0 0 until one is set) or "error: REASON".
// Each read keeps to its mode's cap and deadline; bytes nobody asked for
// refuse the answer.

#include <string>
#include <string_view>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/editor_runner.h"
#include "core/platform/picture_pixels.h"

namespace pixcinch::editor_protocol {

// The sizes in a view session's line, without its line end; the refusal in
// the window's words.
Result<ComparedSizes> ReadViewSizes(std::string_view answer);

// One answer of pixels fitted within maxWidth × maxHeight. `toEnd`: the
// editor ends after it (--pixels), and must write nothing more. A failure
// sets `editorRefused` when it is the editor's own "error:" answer, after
// which a session goes on; any other ends it.
Result<RgbPicture> ReadPixelsFrom(RunningEditor& editor, int maxWidth, int maxHeight,
                                  const AnswerLimits& limits, bool toEnd,
                                  bool* editorRefused = nullptr);

// One sizes line.
Result<ComparedSizes> ReadSizesFrom(RunningEditor& editor, const AnswerLimits& limits,
                                    bool* editorRefused = nullptr);

}  // namespace pixcinch::editor_protocol
