#pragma once

// Arbitrary bytes as a picture's Exif block, through the reader of its
// details and the writer of the fresh block a result carries, under every
// rule. Whatever the block, the reader must end, and what is written must
// read back as exactly what the rule lets through.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/codec/metadata/exif_writer.h"
#include "core/codec/metadata/photo_details.h"
#include "fuzz_picture_file.h"

namespace pixcinch::fuzz {

inline void TakeTiff(std::span<const std::uint8_t> tiff) {
    const codec::PhotoDetails details = codec::ReadPhotoDetails(tiff);
    for (const DetailsRule rule :
         {DetailsRule::DateAndCamera, DetailsRule::AlsoLocation, DetailsRule::Nothing}) {
        const codec::PhotoDetails allowed = codec::Allowed(details, rule);
        const codec::NewDetails written = codec::DetailsToWrite(tiff, rule);
        Check(written.segment.size() <= 65533, "the written block fits its segment");
        if (written.segment.empty()) {
            Check(!allowed.Kept().date && !allowed.Kept().camera && !allowed.Kept().location,
                  "nothing is written only when nothing is kept");
            continue;
        }
        // The segment is "Exif\0\0" and a TIFF structure of our own.
        const auto ours = codec::TiffOfExifChunk(written.segment);
        Check(codec::ReadPhotoDetails(ours) == allowed,
              "the written block reads back as what the rule keeps");
    }
}

// The input as a TIFF structure, and as each format's wrapper of one.
inline void TakeExif(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    TakeTiff(input);
    TakeTiff(codec::TiffOfExifChunk(input));
    TakeTiff(codec::TiffOfHeifExif(input));
}

}  // namespace pixcinch::fuzz
