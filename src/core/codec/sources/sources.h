#pragma once

// The decoders of the formats other than JPEG, one file each. They run only
// in the locked-down editor: the window links none of them.
//
// Each format gives a probe (the upright size, read from the header alone,
// for the editor's Open and the size report) and a decode (every pixel,
// upright, 8-bit RGB with transparent areas on white). A failure names its
// cause in the user's words, as the JPEG codec's do. A decode given `rows`
// tells it the picture's size first and, when it asks for them, hands it
// the rows as they are decoded instead of holding them (rows_as_decoded.h).

#include <string>

#include "core/codec/sources/rows_as_decoded.h"
#include "core/jpeg/decoded_picture.h"
#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::codec {

using jpeg::DecodedPicture;
using jpeg::Measurement;

// PNG (the first frame of an animated PNG).
Measurement ProbePng(const std::string& path);
DecodedPicture DecodePng(const std::string& path, RowsAsDecoded* rows);
inline DecodedPicture DecodePng(const std::string& path) {
    return DecodePng(path, nullptr);
}

// WebP (the first frame of an animated WebP).
Measurement ProbeWebp(const std::string& path);
DecodedPicture DecodeWebp(const std::string& path, RowsAsDecoded* rows);
inline DecodedPicture DecodeWebp(const std::string& path) {
    return DecodeWebp(path, nullptr);
}

// HEIF: HEIC and AVIF (the primary picture of a collection).
Measurement ProbeHeif(const std::string& path);
DecodedPicture DecodeHeif(const std::string& path, RowsAsDecoded* rows);
inline DecodedPicture DecodeHeif(const std::string& path) {
    return DecodeHeif(path, nullptr);
}

// BMP, as a copied bitmap arrives (bmp_source.cpp says what is read).
Measurement ProbeBmp(const std::string& path);
DecodedPicture DecodeBmp(const std::string& path);

// A JPEG whole, as the clipboard's picture data is made from a result.
DecodedPicture DecodeJpeg(const std::string& path);

}  // namespace pixcinch::codec
