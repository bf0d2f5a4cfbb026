// Built where lcms2 is missing (a cross-build without it): the profile is
// dropped and the pixels taken as sRGB, which is what the failure says.

#include "core/codec/colour.h"

namespace pixcinch::codec {

Status ToSrgb(jpeg::DecodedPicture& picture) {
    if (picture.icc.empty())
        return Status::Ok();
    picture.icc.clear();
    return Status::Failure(
        "the picture's colours are taken as sRGB: this build has no colour management");
}

}  // namespace pixcinch::codec
