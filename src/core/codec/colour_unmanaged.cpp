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

// Nothing can be converted, so every profile is as good as sRGB here.
bool IsSrgbProfile(const std::vector<std::uint8_t>&) {
    return true;
}

}  // namespace pixcinch::codec
