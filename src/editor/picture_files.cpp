// Telling each picture's format and handing it to its codec.

#include "editor/picture_files.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <random>

#include "core/codec/colour.h"
#include "core/codec/input/input_file.h"
#include "core/codec/sources/decoding_thread.h"
#include "core/codec/sources/jpeg_colour.h"
#include "core/codec/sources/sources.h"
#include "core/codec/sources/streamed_shrink.h"
#include "core/jpeg/decoded_picture.h"
#include "core/jpeg/shrink_decoded.h"
#include "core/platform/native_files.h"

namespace pixcinch::editor {
namespace {

using jpeg::Format;

// The libraries' own words go to the error stream; the answers carry the user's.
void LogLibraryMessage(const std::string& path, const std::string& message) {
    if (!message.empty()) {
        std::cerr << "pixcinch-editor: " << path << ": " << message << '\n';
    }
}

template <class Result>
Result Logged(const std::string& path, Result result) {
    LogLibraryMessage(path, result.libraryMessage);
    return result;
}

// A picture of another format becomes a JPEG whatever its file's size: a
// screenshot kept small by PNG's compression may make a larger JPEG, and is
// still sent as one rather than refused. The quality ladder's retries are for
// a JPEG that must not outgrow itself.
constexpr std::int64_t kAnySize = std::numeric_limits<std::int64_t>::max() / 4;

// A bitmap is read only as the window writes a pasted one, under a ".bmp"
// name: the files people pick, drop or name are the photo formats, and a
// BMP among them keeps its "it seems to be a BMP picture", which the JPEG
// codec gives.
jpeg::SniffedFile Sniffed(const std::string& path) {
    jpeg::SniffedFile sniffed = jpeg::SniffFile(path);
    const bool bmpName = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".bmp") == 0 ||
                                              path.compare(path.size() - 4, 4, ".BMP") == 0);
    if (sniffed.format == Format::Bmp && !bmpName)
        sniffed.format = Format::Other;
    return sniffed;
}

bool Decoded(Format format) {
    return format == Format::Png || format == Format::Webp || format == Format::Heif ||
           format == Format::Bmp;
}

jpeg::Measurement ProbeDecoded(Format format, const std::string& path) {
    switch (format) {
        case Format::Png:
            return codec::ProbePng(path);
        case Format::Webp:
            return codec::ProbeWebp(path);
        case Format::Bmp:
            return codec::ProbeBmp(path);
        default:
            return codec::ProbeHeif(path);
    }
}

jpeg::DecodedPicture DecodeFormat(Format format, const std::string& path,
                                  codec::RowsAsDecoded* rows) {
    switch (format) {
        case Format::Png:
            return codec::DecodePng(path, rows);
        case Format::Webp:
            return codec::DecodeWebp(path, rows);
        case Format::Bmp:
            return codec::DecodeBmp(path);
        default:
            return codec::DecodeHeif(path, rows);
    }
}

// Every picture of another format comes through here decoded, its colours
// brought into sRGB: many mail programs ignore a profile, and a Display P3
// photo kept as P3 looks dull there. A profile that cannot be used leaves the
// values as they are, said on the error stream.
void ToSrgb(const std::string& path, jpeg::DecodedPicture& picture) {
    if (picture.ok()) {
        if (const Status converted = codec::ToSrgb(picture); !converted)
            LogLibraryMessage(path, converted.reason());
    }
}

jpeg::DecodedPicture Decode(Format format, const std::string& path) {
    jpeg::DecodedPicture picture = DecodeFormat(format, path, nullptr);
    ToSrgb(path, picture);
    return picture;
}

// A shrink of a picture of another format: decoded on a thread of its own
// while the caller shrinks its rows as they come (sRGB pictures, which need
// no conversion), or decoded whole, converted, then shrunk. `streamed` and
// `whole` are the two shrinks of the same request.
template <class Streamed, class Whole>
jpeg::ShrinkResult ShrinkOther(Format format, const std::string& path, Streamed&& streamed,
                               Whole&& whole) {
    codec::DecodingThread decoding(
        [format, path](codec::RowsAsDecoded* rows) { return DecodeFormat(format, path, rows); });
    if (decoding.Streaming()) {
        return streamed(decoding);
    }
    jpeg::DecodedPicture& picture = decoding.Finish();
    ToSrgb(path, picture);
    return whole(picture);
}

}  // namespace

jpeg::Measurement CodecFiles::Probe(const std::string& path) {
    const jpeg::SniffedFile sniffed = Sniffed(path);
    if (Decoded(sniffed.format)) {
        return Logged(path, ProbeDecoded(sniffed.format, path));
    }
    return Logged(path, jpeg::ProbeJpeg(path));
}

jpeg::ShrinkResult CodecFiles::Shrink(const std::string& inputPath, const std::string& outputPath,
                                      int horizontalPercent, int verticalPercent) {
    const jpeg::SniffedFile sniffed = Sniffed(inputPath);
    if (!Decoded(sniffed.format)) {
        if (auto inSrgb = codec::ShrinkJpegInSrgb(inputPath, outputPath, horizontalPercent,
                                                  verticalPercent, details_))
            return Logged(inputPath, *inSrgb);
        return Logged(inputPath, jpeg::ShrinkJpeg(inputPath, outputPath, horizontalPercent,
                                                  verticalPercent, details_));
    }
    return Logged(inputPath,
                  ShrinkOther(
                      sniffed.format, inputPath,
                      [&](codec::DecodingThread& decoding) {
                          return jpeg::ShrinkStreamed(decoding, outputPath, horizontalPercent,
                                                      verticalPercent, details_);
                      },
                      [&](const jpeg::DecodedPicture& picture) {
                          return jpeg::ShrinkDecoded(picture, kAnySize, outputPath,
                                                     horizontalPercent, verticalPercent, details_);
                      }));
}

jpeg::ShrinkResult CodecFiles::ShrinkToSize(const std::string& inputPath,
                                            const std::string& outputPath, int width, int height) {
    const jpeg::SniffedFile sniffed = Sniffed(inputPath);
    if (!Decoded(sniffed.format)) {
        if (auto inSrgb =
                codec::ShrinkJpegInSrgbToSize(inputPath, outputPath, width, height, details_))
            return Logged(inputPath, *inSrgb);
        return Logged(inputPath,
                      jpeg::ShrinkJpegToSize(inputPath, outputPath, width, height, details_));
    }
    return Logged(inputPath, ShrinkOther(
                                 sniffed.format, inputPath,
                                 [&](codec::DecodingThread& decoding) {
                                     return jpeg::ShrinkStreamedToSize(decoding, outputPath, width,
                                                                       height, details_);
                                 },
                                 [&](const jpeg::DecodedPicture& picture) {
                                     return jpeg::ShrinkDecodedToSize(picture, kAnySize, outputPath,
                                                                      width, height, details_);
                                 }));
}

std::string CodecFiles::FreshPathBeside(const std::string& near) {
    const std::size_t slash = near.find_last_of(native::PathSeparators());
    const std::string folder =
        slash == std::string::npos ? std::string() : near.substr(0, slash + 1);
    std::random_device seed;
    std::mt19937 random(seed());
    for (;;) {
        const std::string candidate =
            folder + ".pixcinch-editor-" + std::to_string(random() % 1'000'000'000) + ".jpg";
        if (native::KindAt(candidate) == native::PathKind::Missing) {
            return candidate;
        }
    }
}

void CodecFiles::Remove(const std::string& path) {
    native::RemoveQuietly(path);  // an intermediate left behind costs disk, not data
}

bool DecodeOtherFormat(const std::string& path, jpeg::DecodedPicture& picture) {
    const jpeg::SniffedFile sniffed = Sniffed(path);
    if (!Decoded(sniffed.format))
        return false;
    picture = Decode(sniffed.format, path);
    LogLibraryMessage(path, picture.libraryMessage);
    return true;
}

jpeg::Measurement MeasurePicture(const std::string& path) {
    const jpeg::SniffedFile sniffed = Sniffed(path);
    if (!Decoded(sniffed.format)) {
        return Logged(path, jpeg::MeasureJpeg(path));
    }
    // Decoding every pixel is what proves the picture opens; its size is
    // the decoded one, upright.
    const jpeg::DecodedPicture picture = Decode(sniffed.format, path);
    jpeg::Measurement measured;
    measured.problem = picture.problem;
    measured.detail = picture.detail;
    measured.libraryMessage = picture.libraryMessage;
    if (picture.ok()) {
        measured.width = picture.width;
        measured.height = picture.height;
    }
    return Logged(path, measured);
}

jpeg::DecodedPicture DecodePicture(const std::string& path) {
    const jpeg::SniffedFile sniffed = Sniffed(path);
    if (Decoded(sniffed.format))
        return Logged(path, Decode(sniffed.format, path));
    jpeg::DecodedPicture picture = codec::DecodeJpeg(path);
    if (picture.ok()) {
        if (const Status converted = codec::ToSrgb(picture); !converted)
            LogLibraryMessage(path, converted.reason());
    }
    return Logged(path, std::move(picture));
}

}  // namespace pixcinch::editor
