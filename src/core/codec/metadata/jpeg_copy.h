#pragma once

// A JPEG copied as it is, coded data and tables byte for byte, but with its
// details replaced: what a picture already within the size asked for
// becomes, so a copy keeps no more of its original's details than a
// re-encoded picture does.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pixcinch::codec {

// Copies `in` (from its start) to `out`: SOI, then the JFIF header if the
// picture has one, then `exifPayload` as an APP1 segment (when not empty),
// then every segment the picture needs to be decoded as it was: tables,
// frame, scans, restart intervals, the ICC profile and the Adobe colour
// transform. Every other application segment (Exif, XMP, IPTC, the JFIF
// extension's thumbnail, multi-picture indexes), every comment, and
// whatever follows the end of the image (the pictures such indexes point
// to) is left out. An empty error when done; else why not, `out` then
// holding a part that must not be kept.
std::string CopyJpegWithDetails(std::FILE* in, std::FILE* out,
                                const std::vector<std::uint8_t>& exifPayload);

}  // namespace pixcinch::codec
