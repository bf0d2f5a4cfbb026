// Built where libpng is missing (a cross-build without it): PNG is refused as a
// format Pixcinch does not open.

#include "core/codec/sources/sources.h"

namespace pixcinch::codec {

Measurement ProbePng(const std::string&) {
    Measurement refused;
    refused.problem = jpeg::Problem::NotJpeg;
    refused.detail = "the file is not a JPEG picture";
    return refused;
}

DecodedPicture DecodePng(const std::string&, RowsAsDecoded*) {
    DecodedPicture refused;
    refused.problem = jpeg::Problem::NotJpeg;
    refused.detail = "the file is not a JPEG picture";
    return refused;
}

}  // namespace pixcinch::codec
