#pragma once

// The editor's picture files: each picture's format told by its content,
// never its name, and its probe, measurement and shrink handed to the JPEG
// codec or to the decoder of its format (core/codec/sources/sources.h),
// whose decoded picture then goes through the same shrink; a JPEG whose
// colours are not sRGB is shrunk in sRGB (core/codec/sources/jpeg_colour.h),
// any other by the JPEG codec as it is. A run and its
// prediction both come here, so they stay the same for every format.

#include <string>

#include "core/jpeg/decoded_picture.h"
#include "core/jpeg/jpeg_codec.h"
#include "editor/editor.h"

namespace pixcinch::editor {

// `details`: what of each picture's details (Exif) a saved picture keeps.
class CodecFiles final : public PictureFiles {
public:
    explicit CodecFiles(DetailsRule details = DetailsRule::DateAndCamera) : details_(details) {}
    jpeg::Measurement Probe(const std::string& path) override;
    jpeg::ShrinkResult Shrink(const std::string& inputPath, const std::string& outputPath,
                              int horizontalPercent, int verticalPercent) override;
    jpeg::ShrinkResult ShrinkToSize(const std::string& inputPath, const std::string& outputPath,
                                    int width, int height) override;
    std::string FreshPathBeside(const std::string& near) override;
    void Remove(const std::string& path) override;

private:
    DetailsRule details_;
};

// The size report's measurement: every pixel decoded, the size upright.
// The library's own words go to the error stream.
jpeg::Measurement MeasurePicture(const std::string& path);

// A picture of a decoded format (PNG, WebP, HEIF) whole, upright and in
// sRGB, as a shrink gets it; false when the picture is a JPEG, or nothing
// the editor opens, which the JPEG codec judges.
bool DecodeOtherFormat(const std::string& path, jpeg::DecodedPicture& picture);
// Every pixel of a picture of any format the editor opens, in sRGB where its
// profile could be used.
jpeg::DecodedPicture DecodePicture(const std::string& path);

}  // namespace pixcinch::editor
