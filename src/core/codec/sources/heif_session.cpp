// libheif's context for one file: the bytes read whole (a phone's HEIC is a
// few megabytes; libheif reads items in place from them), its limits, and the
// sorting of its errors into the user's causes.

#include "core/codec/sources/heif_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/codec/input/input_file.h"
#include "core/codec/metadata/photo_details.h"
#include "core/codec/sources/heif_colour.h"
#include "core/platform/native_files.h"

namespace pixcinch::codec {
namespace {

using jpeg::Problem;

// libheif 1.15 refuses, from the header, a picture with a side of more than
// this many pixels (its own default, restated so a later libheif lifting it
// changes nothing here). The pixel cap comes on top.
constexpr int kMaxSide = 32768;

// libheif decodes a grid's tiles (a phone's 48 of 512 x 512) on threads of
// its own, by default as few at a time as 4 would be: one for each core took
// a 12-megapixel phone photo's decoding from 400 to 240 ms on 15 cores, and
// more than 16 gained nothing. They are libheif's std::threads, made by
// glibc's pthread_create, which the editor's lock-down allows.
int DecodingThreads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1U, 16U));
}

HeifFailure Failure(Problem problem, std::string detail, std::string library = {}) {
    return {problem, std::move(detail), std::move(library)};
}

HeifFailure ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    native::OpenedFile opened = native::OpenForReading(path);
    switch (opened.problem) {
        case native::OpenedFile::Problem::None:
            break;
        case native::OpenedFile::Problem::Missing:
            return Failure(Problem::Missing, "the file does not exist");
        case native::OpenedFile::Problem::Folder:
            return Failure(Problem::Unreadable, "this is a folder, not a file");
        case native::OpenedFile::Problem::NotAFile:
            return Failure(Problem::Unreadable, "this is not a regular file");
        case native::OpenedFile::Problem::Failed:
            return Failure(Problem::Unreadable, "the file cannot be opened: " + opened.reason);
    }
    if (opened.bytes == 0)
        return Failure(Problem::Empty, "the file is empty (0 bytes)");
    bytes.resize(std::size_t(opened.bytes));
    if (std::fread(bytes.data(), 1, bytes.size(), opened.file.get()) != bytes.size())
        return Failure(Problem::Unreadable,
                       "the file cannot be read: " + std::string(std::strerror(errno)));
    return {};
}

// What the user calls the file, from its brand: HEIC for HEVC, AVIF for AV1.
std::string KindOf(const char* mime) {
    const std::string type = mime ? mime : "";
    if (type.find("heic") != std::string::npos)
        return "HEIC";
    if (type.find("avif") != std::string::npos)
        return "AVIF";
    return "HEIF";
}

bool IsSequenceBrand(heif_brand brand) {
    switch (brand) {
        case heif_msf1:
        case heif_avis:
        case heif_hevc:
        case heif_hevx:
        case heif_hevm:
        case heif_hevs:
            return true;
        default:
            return false;
    }
}

}  // namespace

HeifSession::HeifSession() : context_(heif_context_alloc()) {}

HeifSession::~HeifSession() {
    if (primary_)
        heif_image_handle_release(primary_);
    if (context_)
        heif_context_free(context_);
}

HeifFailure HeifSession::Open(const std::string& path) {
    if (HeifFailure read = ReadWhole(path, bytes_); read.failed())
        return read;
    if (!context_)
        return Failure(Problem::TooLarge, "the picture is too large: there is not enough memory");
    const int head = int(std::min<std::size_t>(bytes_.size(), 4096));
    kind_ = KindOf(heif_get_file_mime_type(bytes_.data(), head));
    sequence_ = IsSequenceBrand(heif_main_brand(bytes_.data(), head));
    if (!sequence_ && heif_check_filetype(bytes_.data(), head) == heif_filetype_no)
        return NotHeif();
    heif_context_set_maximum_image_size_limit(context_, kMaxSide);
    heif_context_set_max_decoding_threads(context_, DecodingThreads());
    heif_error error =
        heif_context_read_from_memory_without_copy(context_, bytes_.data(), bytes_.size(), nullptr);
    if (error.code == heif_error_Ok)
        error = heif_context_get_primary_image_handle(context_, &primary_);
    if (error.code != heif_error_Ok)
        return Refusal(error);
    return {};
}

HeifFailure HeifSession::DecodeAs(heif_colorspace space, heif_chroma chroma,
                                  HeifImage& image) const {
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), &heif_decoding_options_free);
    if (!options)
        return Failure(Problem::TooLarge, "the picture is too large: there is not enough memory");
    options->ignore_transformations = 0;  // clap, irot and imir make it upright
    options->convert_hdr_to_8bit = 1;     // 10- and 12-bit pictures to 8 bits
    // An error rather than made-up pixels where the data is broken, as the
    // JPEG reader refuses what libjpeg only warns about. This covers
    // libheif's own checks only: libde265 conceals garbled coded data
    // without a word (such a stream decodes to a picture), and libheif 1.15
    // passes on no warning of its.
    options->strict_decoding = 1;
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(primary_, &decoded, space, chroma, options.get());
    image.reset(decoded);
    if (error.code != heif_error_Ok)
        return Refusal(error);
    return {};
}

HeifFailure HeifSession::DecodePlanar(HeifImage& image) const {
    return DecodeAs(heif_colorspace_YCbCr, heif_chroma_420, image);
}

HeifFailure HeifSession::Decode(bool withAlpha, HeifImage& image) const {
    if (HeifFailure failed =
            DecodeAs(heif_colorspace_RGB,
                     withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, image);
        failed.failed())
        return failed;
    if (!image || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        return Failure(Problem::Unsupported,
                       "this " + kind_ + " file holds no picture Pixcinch can show");
    return {};
}

std::vector<std::uint8_t> HeifSession::ColourProfile() const {
    return ProfileOf(primary_);
}

// A camera's Exif block, maker notes and all, is well under this.
constexpr std::size_t kMaxExifBytes = 4u << 20;

std::vector<std::uint8_t> HeifSession::ExifBlock() const {
    heif_item_id id = 0;
    if (primary_ == nullptr ||
        heif_image_handle_get_list_of_metadata_block_IDs(primary_, "Exif", &id, 1) != 1)
        return {};
    const std::size_t size = heif_image_handle_get_metadata_size(primary_, id);
    if (size == 0 || size > kMaxExifBytes)
        return {};
    std::vector<std::uint8_t> item(size);
    if (heif_image_handle_get_metadata(primary_, id, item.data()).code != heif_error_Ok)
        return {};
    const auto tiff = TiffOfHeifExif(item);
    return {tiff.begin(), tiff.end()};
}

// Said from the first bytes, before libheif judges the rest (which would call
// a text file a HEIF file whose structure is broken).
HeifFailure HeifSession::NotHeif() const {
    const std::string kind = jpeg::DescribeContent(
        bytes_.data(), std::min<std::size_t>(bytes_.size(), 16), bytes_.size() > 16);
    return Failure(Problem::NotJpeg,
                   kind.empty() ? "the file is not a HEIF picture"
                                : "the file is not a HEIF picture; it seems to be " + kind);
}

// libheif's error codes name the cause; its message (in English, for
// developers) goes to the error stream only.
HeifFailure HeifSession::Refusal(const heif_error& error) const {
    const std::string library = error.message ? error.message : "";
    const std::string damaged = "the " + kind_ + " picture is damaged: ";
    if (sequence_ && (error.code == heif_error_Unsupported_filetype ||
                      error.subcode == heif_suberror_No_meta_box ||
                      error.subcode == heif_suberror_No_or_invalid_primary_item ||
                      error.subcode == heif_suberror_No_pitm_box))
        return Failure(Problem::Unsupported,
                       "the file is an image sequence, which Pixcinch cannot open", library);
    switch (error.code) {
        case heif_error_Unsupported_filetype:
            return NotHeif();
        case heif_error_Unsupported_feature:
        case heif_error_Color_profile_does_not_exist:
            return Failure(Problem::Unsupported,
                           "this " + kind_ + " file holds no picture Pixcinch can show", library);
        case heif_error_Memory_allocation_error:
            if (error.subcode == heif_suberror_Security_limit_exceeded)
                return Failure(Problem::TooLarge,
                               "the picture is too large: it declares a side of more than " +
                                   std::to_string(kMaxSide) + " pixels",
                               library);
            return Failure(Problem::TooLarge,
                           "the picture is too large: decoding it needs more memory than this "
                           "program allows",
                           library);
        case heif_error_Decoder_plugin_error:
            return Failure(Problem::Damaged, damaged + "its compressed picture data is corrupt",
                           library);
        default:
            break;
    }
    if (error.subcode == heif_suberror_End_of_data)
        return Failure(Problem::Damaged, damaged + "part of its picture data is missing", library);
    if (error.subcode == heif_suberror_No_or_invalid_primary_item ||
        error.subcode == heif_suberror_No_pitm_box || error.subcode == heif_suberror_No_item_data)
        return Failure(Problem::Unsupported,
                       "this " + kind_ + " file holds no picture Pixcinch can show", library);
    return Failure(Problem::Damaged, damaged + "its structure is broken", library);
}

}  // namespace pixcinch::codec
