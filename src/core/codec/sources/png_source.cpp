// PNG pictures through libpng: the first frame (the default image) with
// palette, grey and transparency expanded to RGB, 16-bit samples scaled to 8,
// interlacing undone and transparent areas laid on white.
//
// An animated PNG's default image is its IDAT picture. Usually that is the
// animation's first frame; where the file puts no frame control before IDAT
// it is a still shown instead of the animation by programs that do not play
// it, and that still is what is read here too.
//
// Colour: an iCCP profile is handed on in `icc`; without one the samples
// are taken as sRGB, whatever gAMA and cHRM say (left alone, as most viewers
// do for photos). PNG has no
// orientation of its own: an eXIf chunk is not read, so the stored size is
// the upright one.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string_view>

#include "core/codec/metadata/photo_details.h"
#include "core/codec/sources/on_white.h"
#include "core/codec/sources/picture_file.h"
#include "core/codec/sources/sources.h"

namespace pixcinch::codec {
namespace {

using jpeg::Problem;

// Limits handed to libpng before it reads a byte: the sides the editor's
// answers carry, the ancillary chunks it keeps, and the memory one chunk may
// take (an ICC profile of a few MB fits).
constexpr png_uint_32 kLimitSide = kMaxSide;
constexpr png_uint_32 kChunkCacheMax = 128;
constexpr png_alloc_size_t kChunkMallocMax = 16u << 20;

constexpr std::string_view kCutShort =
    "the PNG picture is damaged: part of its picture data is missing (the file may have been "
    "cut short while it was copied or downloaded)";

constexpr std::string_view kCorrupt =
    "the PNG picture is damaged: its compressed picture data is corrupt";

// What the reader met, beyond libpng's own words.
struct Session {
    std::FILE* file = nullptr;
    bool ended = false;       // the file ended before libpng had all it asked for
    bool readFailed = false;  // the system could not read it
    std::string error;        // libpng's words for the error that stopped it
    std::string warnings;     // and for what it let pass
};

Session& Of(png_structp png) {
    return *static_cast<Session*>(png_get_io_ptr(png));
}

// Reads through our stream, so that the file's end and a read error are told
// apart from a damaged file.
void ReadData(png_structp png, png_bytep data, png_size_t length) {
    Session& s = Of(png);
    if (std::fread(data, 1, length, s.file) == length)
        return;
    if (std::ferror(s.file))
        s.readFailed = true;
    else
        s.ended = true;
    png_error(png, "the file ends too soon");
}

void OnError(png_structp png, png_const_charp message) {
    static_cast<Session*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    std::string& w = static_cast<Session*>(png_get_error_ptr(png))->warnings;
    if (w.size() < 1000)
        w += (w.empty() ? "" : "; ") + std::string(message);
}

bool Says(const std::string& message, std::string_view what) {
    return message.find(what) != std::string::npos;
}

// libpng's error in the user's words.
std::pair<Problem, std::string> Cause(const Session& s) {
    const std::string& m = s.error;
    if (s.readFailed)
        return {Problem::Unreadable, "the file could not be read to its end"};
    if (s.ended || Says(m, "Not enough image data"))
        return {Problem::Damaged, std::string(kCutShort)};
    // libpng warns about each fault of the header, then fails on the whole.
    if (Says(s.warnings, "exceeds user limit"))
        return {Problem::TooLarge,
                "the picture is too large: this program opens pictures at most 65,535 pixels "
                "wide and high"};
    if (Says(m, "CRC error"))
        return {Problem::Damaged, "the PNG picture is damaged: its data does not check out"};
    // zlib's words for the pixel data, and the filter byte before each row.
    if (m.rfind("IDAT: ", 0) == 0 || Says(m, "bad adaptive filter"))
        return {Problem::Damaged, std::string(kCorrupt)};
    if (Says(m, "IHDR") || Says(m, "PNG file") || Says(m, "signature"))
        return {Problem::Damaged, "the PNG picture's header is damaged"};
    // The chunks themselves: a length or a name that means nothing.
    if (Says(m, "invalid chunk type") || Says(m, "out of range") || Says(m, "chunk length") ||
        Says(m, "Missing"))
        return {Problem::Damaged, "the PNG picture is damaged: its structure is broken"};
    if (Says(m, "Out of memory") || Says(m, "Insufficient memory") || Says(m, "too large"))
        return {Problem::TooLarge, kOutOfMemory};
    return {Problem::Damaged, std::string(kCorrupt)};
}

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Session session;

    explicit Reader(std::FILE* file) {
        session.file = file;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, OnError, OnWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!info)
            return;
        png_set_read_fn(png, &session, ReadData);
        png_set_user_limits(png, kLimitSide, kLimitSide);
        png_set_chunk_cache_max(png, kChunkCacheMax);
        png_set_chunk_malloc_max(png, kChunkMallocMax);
        // Text, time, frame controls and the rest cost memory and say nothing
        // about pixels: every chunk but the critical ones is skipped, and the
        // decode asks for the colour ones back.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    }
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return info != nullptr; }
};

bool IsPng(std::FILE* file) {
    unsigned char signature[8] = {};
    const bool read = std::fread(signature, 1, 8, file) == 8;
    std::rewind(file);
    return read && png_sig_cmp(signature, 0, 8) == 0;
}

template <class Result>
Result Failed(const Session& s) {
    auto [problem, detail] = Cause(s);
    std::string words = s.error;
    if (!s.warnings.empty())
        words += (words.empty() ? "" : "; ") + s.warnings;
    return Refusal<Result>(problem, std::move(detail), "libpng: " + words);
}

// The transformations that leave 8-bit RGB or RGBA rows; returns the
// channels of a row after them.
int SetUpRgb(png_structp png, png_infop info) {
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_channels(png, info);
}

// The colour profile the samples are in. A profile comes before sRGB (and
// before gAMA and cHRM, which stay unread); where a file has both, libpng
// keeps the first and drops the other.
void TakeProfile(png_structp png, png_infop info, DecodedPicture& picture) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && length > 0)
        picture.icc.assign(profile, profile + length);
}

// The Exif block before the picture data, whose kept details the shrink
// copies (one after the data would need the whole file read first).
void TakeExif(png_structp png, png_infop info, DecodedPicture& picture) {
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &length, &exif) && exif != nullptr && length > 0) {
        const auto tiff = TiffOfExifChunk({exif, std::size_t(length)});
        picture.exif.assign(tiff.begin(), tiff.end());
    }
}

// Where libpng's rows go: straight into the picture's RGB, or, with alpha,
// into a row (or for interlaced pictures, which arrive in passes, the whole
// picture) that is then laid on white. Made before libpng reads a row, since
// its error leaves by longjmp and skips destructors.
struct RowTarget {
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;  // one a row when read whole
};

RowTarget PrepareRows(png_structp png, png_infop info, int channels, DecodedPicture& picture) {
    const std::size_t width = std::size_t(picture.width), height = std::size_t(picture.height);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const std::size_t rowBytes = width * std::size_t(channels);
    RowTarget target;
    picture.rgb.resize(width * height * 3);
    if (channels == 4)
        target.rgba.resize(interlaced ? rowBytes * height : rowBytes);
    if (channels == 3 || interlaced) {
        std::uint8_t* base = channels == 4 ? target.rgba.data() : picture.rgb.data();
        target.rows.resize(height);
        for (std::size_t y = 0; y < height; ++y)
            target.rows[y] = base + y * rowBytes;
    }
    return target;
}

// Runs under libpng's error jump: no allocation here.
void ReadRows(png_structp png, RowTarget& target, DecodedPicture& picture) {
    const std::size_t width = std::size_t(picture.width), height = std::size_t(picture.height);
    if (!target.rows.empty()) {
        png_read_image(png, target.rows.data());
        if (!target.rgba.empty())
            RgbaOnWhite(target.rgba.data(), picture.rgb.data(), width * height);
        return;
    }
    for (std::size_t y = 0; y < height; ++y) {
        png_read_row(png, target.rgba.data(), nullptr);
        RgbaOnWhite(target.rgba.data(), picture.rgb.data() + y * width * 3, width);
    }
}

// Row by row into `rows`, through one row of RGB (and of RGBA before it),
// so no picture is held whole. Runs under libpng's error jump: no
// allocation here. False when the rows are no longer wanted.
bool StreamRows(png_structp png, int channels, int width, int height, RowsAsDecoded& rows,
                std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t>& rgb) {
    for (int y = 0; y < height; ++y) {
        png_read_row(png, channels == 4 ? rgba.data() : rgb.data(), nullptr);
        if (channels == 4)
            RgbaOnWhite(rgba.data(), rgb.data(), std::size_t(width));
        if (!rows.Rows(rgb.data(), rgb.size(), y, 1))
            return false;
    }
    return true;
}

// Runs `step` on the reader; false when libpng stopped it.
template <class Step>
bool Guarded(Reader& r, Step&& step) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    step();
    return true;
}

// An interlaced picture arrives in passes over the whole of it, so only the
// others are streamed.
bool Streams(png_structp png, png_infop info, RowsAsDecoded* rows, const DecodedPicture& picture) {
    return rows && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
           rows->Begin(picture.width, picture.height, picture.icc, picture.exif, RowForm::Rgb);
}

DecodedPicture DecodePngFile(const std::string& path, RowsAsDecoded* rows) {
    PictureFile input = OpenPicture(path);
    if (!input.file)
        return Refusal<DecodedPicture>(input.problem, input.detail);
    if (!IsPng(input.file.get()))
        return Refusal<DecodedPicture>(Problem::NotJpeg, "the file is not a PNG picture");
    Reader r(input.file.get());
    if (!r.ok())
        return Refusal<DecodedPicture>(Problem::TooLarge, kOutOfMemory);
    static const png_byte kKeptChunks[] = "iCCP\0sRGB\0eXIf";
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kKeptChunks, 3);
    DecodedPicture picture;
    int channels = 0;
    if (!Guarded(r, [&] { png_read_info(r.png, r.info); }))
        return Failed<DecodedPicture>(r.session);
    picture.width = int(png_get_image_width(r.png, r.info));
    picture.height = int(png_get_image_height(r.png, r.info));
    if (TooLarge(picture.width, picture.height))
        return Refusal<DecodedPicture>(Problem::TooLarge,
                                       TooLargeText(picture.width, picture.height));
    TakeProfile(r.png, r.info, picture);
    TakeExif(r.png, r.info, picture);
    if (!Guarded(r, [&] { channels = SetUpRgb(r.png, r.info); }))
        return Failed<DecodedPicture>(r.session);
    if (Streams(r.png, r.info, rows, picture)) {
        std::vector<std::uint8_t> rgba(channels == 4 ? std::size_t(picture.width) * 4 : 0);
        std::vector<std::uint8_t> rgb(std::size_t(picture.width) * 3);
        bool wanted = true;
        if (!Guarded(r, [&] {
                wanted =
                    StreamRows(r.png, channels, picture.width, picture.height, *rows, rgba, rgb);
            }))
            return Failed<DecodedPicture>(r.session);
        if (!wanted)
            return Refusal<DecodedPicture>(Problem::WriteFailed, "the rows were not wanted");
        picture.libraryMessage = r.session.warnings.empty() ? "" : "libpng: " + r.session.warnings;
        return picture;
    }
    RowTarget target = PrepareRows(r.png, r.info, channels, picture);
    // No pixel is made up: the rows are refused, not padded, when the data stops.
    if (!Guarded(r, [&] { ReadRows(r.png, target, picture); }))
        return Failed<DecodedPicture>(r.session);
    picture.libraryMessage = r.session.warnings.empty() ? "" : "libpng: " + r.session.warnings;
    return picture;
}

}  // namespace

Measurement ProbePng(const std::string& path) {
    PictureFile input = OpenPicture(path);
    if (!input.file)
        return Refusal<Measurement>(input.problem, input.detail);
    if (!IsPng(input.file.get()))
        return Refusal<Measurement>(Problem::NotJpeg, "the file is not a PNG picture");
    Reader r(input.file.get());
    if (!r.ok())
        return Refusal<Measurement>(Problem::TooLarge, kOutOfMemory);
    if (!Guarded(r, [&] { png_read_info(r.png, r.info); }))
        return Failed<Measurement>(r.session);
    Measurement m;
    m.width = int(png_get_image_width(r.png, r.info));
    m.height = int(png_get_image_height(r.png, r.info));
    if (TooLarge(m.width, m.height))
        return Refusal<Measurement>(Problem::TooLarge, TooLargeText(m.width, m.height));
    m.libraryMessage = r.session.warnings.empty() ? "" : "libpng: " + r.session.warnings;
    return m;
}

DecodedPicture DecodePng(const std::string& path, RowsAsDecoded* rows) {
    return WithinMemory([&] { return DecodePngFile(path, rows); });
}

}  // namespace pixcinch::codec
