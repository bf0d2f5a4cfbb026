#pragma once

// The shrink of a picture while it decodes (streamed_source.h), for the
// editor: no libjpeg type in sight, as in core/jpeg/shrink_decoded.h.

#include <string>

#include "core/codec/sources/decoding_thread.h"
#include "core/jpeg/jpeg_codec.h"
#include "core/platform/details_rule.h"

namespace pixcinch::jpeg {

// As ShrinkDecoded and ShrinkDecodedToSize, for a picture whose decoder said
// it streams its rows (DecodingThread::Streaming()), whatever the new
// file's size.
ShrinkResult ShrinkStreamed(codec::DecodingThread& decoding, const std::string& outputPath,
                            int horizontalPercent, int verticalPercent,
                            DetailsRule details = DetailsRule::DateAndCamera);
ShrinkResult ShrinkStreamedToSize(codec::DecodingThread& decoding, const std::string& outputPath,
                                  int width, int height,
                                  DetailsRule details = DetailsRule::DateAndCamera);

}  // namespace pixcinch::jpeg
