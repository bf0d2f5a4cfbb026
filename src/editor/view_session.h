#pragma once

// `pixcinch-editor --view-session ORIGINAL [FOLDER]`: the editor behind a
// Compare window. It holds the original, and the result named last, decoded
// whole (upright, sRGB, 3 bytes a pixel: 36 MB each for 12 megapixels), so
// each view asked for is a crop and a scale. It may read ORIGINAL, and files
// in FOLDER only, read-only. First it answers "sizes OW OH 0 0"; then one
// answer for each record on standard input:
//
//   result NAME                        the file NAME in FOLDER (a plain name):
//                                      "sizes OW OH RW RH"
//   view original|result X Y W H OW OH the region's pixels scaled to OW x OH
//                                      (core/editor_protocol/pixel_answer.h)
//
// or "error: REASON" for either. It ends when its input does.

#include <istream>
#include <ostream>
#include <string>

namespace pixcinch::editor {

int RunViewSession(std::istream& in, std::ostream& out, const std::string& original,
                   const std::string& folder);

}  // namespace pixcinch::editor
