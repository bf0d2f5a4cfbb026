#pragma once

// One HEIF file opened through libheif, with libheif's limits set, its
// primary picture found, and libheif's errors turned into the causes the user
// reads (libheif's own words kept for the error stream).
//
// Debian 12's libheif 1.15 has its HEVC (libde265) and AV1 (dav1d, aom)
// decoders built in: libheif.so links them, so they are mapped when the
// editor starts, before it locks itself down, and registered by the first
// heif_context_alloc. Only heif_init() would look for plugins to dlopen (in
// /usr/lib/x86_64-linux-gnu/libheif/plugins or $LIBHEIF_PLUGIN_PATH), and it
// is never called here: a plugin loaded under the lock-down would be an
// executable mapping, which ends the editor (and the folder is not in its
// private root anyway).

#include <libheif/heif.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::codec {

struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
using HeifImage = std::unique_ptr<heif_image, HeifImageRelease>;

// Why a HEIF file could not be opened or decoded; empty when it could.
struct HeifFailure {
    jpeg::Problem problem = jpeg::Problem::None;
    std::string detail;
    std::string libraryMessage;
    bool failed() const { return problem != jpeg::Problem::None; }
    template <typename Result>
    void Into(Result& result) const {
        result.problem = problem;
        result.detail = detail;
        result.libraryMessage = libraryMessage;
    }
};

class HeifSession {
public:
    HeifSession();
    ~HeifSession();
    HeifSession(const HeifSession&) = delete;
    HeifSession& operator=(const HeifSession&) = delete;

    // Reads the file and finds its primary picture; header only.
    HeifFailure Open(const std::string& path);
    // Every pixel of the primary picture, upright, 8-bit interleaved RGB (or
    // RGBA when it has transparency).
    HeifFailure Decode(bool withAlpha, HeifImage& image) const;
    // The same as YCbCr 4:2:0 planes, as the picture is coded.
    HeifFailure DecodePlanar(HeifImage& image) const;
    // The ICC profile the decoded values are in; empty for sRGB.
    std::vector<std::uint8_t> ColourProfile() const;
    // The primary picture's first Exif item as its TIFF structure (the
    // item's leading offset word followed), empty when it has none or it is
    // larger than kMaxExifBytes.
    std::vector<std::uint8_t> ExifBlock() const;

    const heif_image_handle* primary() const { return primary_; }
    // "HEIC", "AVIF" or "HEIF", as the user would call the file.
    const std::string& kind() const { return kind_; }

private:
    HeifFailure DecodeAs(heif_colorspace space, heif_chroma chroma, HeifImage& image) const;
    HeifFailure Refusal(const heif_error& error) const;
    HeifFailure NotHeif() const;

    std::vector<std::uint8_t> bytes_;  // libheif reads them in place
    heif_context* context_ = nullptr;
    heif_image_handle* primary_ = nullptr;
    std::string kind_ = "HEIF";
    bool sequence_ = false;
};

}  // namespace pixcinch::codec
