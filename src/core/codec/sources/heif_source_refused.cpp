// Built where libheif is missing (the Windows build, for now): HEIF is
// refused as a format Pixcinch does not open.

#include "core/codec/sources/sources.h"

namespace pixcinch::codec {

Measurement ProbeHeif(const std::string&) {
    Measurement refused;
    refused.problem = jpeg::Problem::NotJpeg;
    refused.detail = "the file is not a JPEG picture";
    return refused;
}

DecodedPicture DecodeHeif(const std::string&, RowsAsDecoded*) {
    DecodedPicture refused;
    refused.problem = jpeg::Problem::NotJpeg;
    refused.detail = "the file is not a JPEG picture";
    return refused;
}

}  // namespace pixcinch::codec
