#pragma once

// The attempts of a shrink, whatever the picture's format: down the quality
// ladder until the new picture is no larger than the original.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/codec/input/input_file.h"
#include "core/codec/shrink/atomic_file.h"
#include "core/codec/shrink/shrink_plan.h"
#include "core/codec/sources/picture_source.h"
#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {

// The picture a shrink starts from.
struct Original {
    std::int64_t bytes = 0;  // the file's size, which the new one must not outgrow
    // The JPEG itself, whose bytes or coefficients a shrink may copy; null
    // for a picture of another format.
    InputFile* jpeg = nullptr;
    // A fresh source for each attempt.
    std::function<std::unique_ptr<PictureSource>()> source;
};

// `unchanged`: the size asked for is the picture's own (see shrink.cpp).
// `width`, `height`: that size, for a copy.
ShrinkResult RunShrink(const Original& original, AtomicFile& out, const Sizing& sizing,
                       bool unchanged, int width, int height);

}  // namespace pixcinch::jpeg
