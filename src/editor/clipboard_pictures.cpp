// Writing one decoded picture as PNG and as a DIB.

#include "editor/clipboard_pictures.h"

#ifndef PIXCINCH_NO_PNG_WRITER
#include <png.h>
#endif

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/editor_protocol/editor_modes.h"
#include "core/jpeg/decoded_picture.h"
#include "core/platform/native_files.h"
#include "editor/picture_files.h"

namespace pixcinch::editor {
namespace {

// A folder that already ends in any of the platform's separators gets no second one; otherwise the
// first separator of the list is put between, so with "/" both "tmp" and "tmp/" give "tmp/" plus
// the name.
std::string InFolder(const std::string& folder, const char* name) {
    const std::string_view separators = native::PathSeparators();
    if (!folder.empty() && separators.find(folder.back()) != std::string_view::npos)
        return folder + name;
    return folder + separators.front() + name;
}

// Only a new file will do: a taken name is a failure with its own message, so neither writer below
// ever overwrites something already in the folder.
Result<native::FilePtr> Created(const std::string& path) {
    native::NewFile made = native::CreateNewFile(path, {});
    if (made.nameTaken)
        return Status::Failure("a file is already there: " + path);
    if (!made.file)
        return Status::Failure(made.reason);
    return std::move(made.file);
}

#ifndef PIXCINCH_NO_PNG_WRITER
// libpng reports errors by longjmp: the frame that calls setjmp holds nothing
// with a destructor, and the words are kept in the writer, which outlives it.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[200] = {};
    // Runs on every way out of WritePng. libpng takes null pointers here, so a writer whose
    // structs were only partly created is cleaned up too.
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// libpng must not get control back from an error handler, so this one ends in the jump to the
// setjmp in WriteRows. The message is copied first, cut to 199 characters and a terminator.
void OnPngError(png_structp png, png_const_charp message) {
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->error, sizeof writer->error, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// A fast deflate with one filter for every row: the PNG is read once, by
// the program it is pasted into, and the window waits for it.
bool WriteRows(PngWriter& writer, std::FILE* file, const jpeg::DecodedPicture& picture) {
    // Has to come before the libpng calls below, since an error in one of them lands here with a
    // nonzero value and becomes false.
    if (setjmp(png_jmpbuf(writer.png)))
        return false;
    png_init_io(writer.png, file);
    png_set_compression_level(writer.png, 2);
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(writer.png, writer.info, png_uint_32(picture.width), png_uint_32(picture.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    // The decoded rows are packed RGB without padding, so row y starts at y * width * 3.
    const std::size_t stride = std::size_t(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        png_write_row(writer.png, picture.rgb.data() + stride * std::size_t(y));
    png_write_end(writer.png, nullptr);
    return true;
}
#endif

Status WritePng(const jpeg::DecodedPicture& picture, std::FILE* file) {
#ifdef PIXCINCH_NO_PNG_WRITER
    (void)picture;
    (void)file;
    return Status::Failure("this build cannot write PNG pictures");
#else
    PngWriter writer;
    // The writer's address is handed over as the error pointer, which is how OnPngError finds the
    // buffer to fill.
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, OnPngError, OnPngWarning);
    if (writer.png != nullptr)
        writer.info = png_create_info_struct(writer.png);
    if (writer.png == nullptr || writer.info == nullptr)
        return Status::Failure("the PNG could not be written: out of memory");
    if (!WriteRows(writer, file, picture))
        return Status::Failure(std::string("the PNG could not be written: ") + writer.error);
    return native::FlushToDisk(file);
#endif
}

// Both helpers write the low byte first whatever the machine's own order: 2835 is 0x0B13, so Put32
// appends 13 0B 00 00.
void Put16(std::vector<std::uint8_t>& into, std::uint32_t value) {
    into.push_back(std::uint8_t(value));
    into.push_back(std::uint8_t(value >> 8));
}
void Put32(std::vector<std::uint8_t>& into, std::uint32_t value) {
    Put16(into, value & 0xffff);
    Put16(into, value >> 16);
}

// 24 bits a pixel, rows padded to four bytes, the bottom row first: the one
// layout every program that reads a DIB takes.
Status WriteDib(const jpeg::DecodedPicture& picture, std::FILE* file) {
    const std::size_t width = std::size_t(picture.width);
    // Rounds the row up to a multiple of four: 5 pixels are 15 bytes and take 16, while 4 pixels
    // are 12 and stay 12.
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> header;
    // The header's own size: the fields below must add up to exactly 40 bytes.
    Put32(header, 40);
    Put32(header, std::uint32_t(picture.width));
    // A positive height is what tells readers that the bottom row comes first, matching the loop
    // below.
    Put32(header, std::uint32_t(picture.height));
    Put16(header, 1);   // planes
    Put16(header, 24);  // bits a pixel
    Put32(header, 0);   // BI_RGB
    Put32(header, std::uint32_t(stride * std::size_t(picture.height)));
    Put32(header, 2835);  // 72 dpi, in pixels a metre
    Put32(header, 2835);
    Put32(header, 0);
    Put32(header, 0);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size())
        return Status::Failure("the bitmap could not be written");
    // One buffer serves every row. The loop sets only the first width * 3 bytes, so the padding
    // keeps its zeros.
    std::vector<std::uint8_t> row(stride, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::uint8_t* rgb = picture.rgb.data() + std::size_t(y) * width * 3;
        for (std::size_t x = 0; x < width; ++x) {
            row[x * 3] = rgb[x * 3 + 2];
            row[x * 3 + 1] = rgb[x * 3 + 1];
            row[x * 3 + 2] = rgb[x * 3];
        }
        if (std::fwrite(row.data(), 1, stride, file) != stride)
            return Status::Failure("the bitmap could not be written");
    }
    return native::FlushToDisk(file);
}

template <class Write>
Status WriteFile(const std::string& path, const jpeg::DecodedPicture& picture, Write&& write) {
    // A failure here returns before RemoveQuietly is reached, so a file that already had the name
    // is not deleted.
    Result<native::FilePtr> file = Created(path);
    if (!file)
        return file.status();
    native::FilePtr opened = file.Take();
    Status written = write(picture, opened.get());
    // Closed before the removal, because Windows may refuse to delete a file that is still open.
    opened.reset();
    if (!written)
        native::RemoveQuietly(path);
    return written;
}

std::string Error(const std::string& reason) {
    return "error: " + reason;
}

}  // namespace

std::string WriteClipboardPictures(const std::string& picture, const std::string& folder) {
    // Decoding comes before either file is created, so a picture that cannot be decoded leaves the
    // folder untouched.
    const jpeg::DecodedPicture decoded = DecodePicture(picture);
    if (!decoded.ok())
        return Error(decoded.detail);
    const std::string png = InFolder(folder, editor_protocol::kClipboardPng);
    const std::string dib = InFolder(folder, editor_protocol::kClipboardDib);
    if (const Status written = WriteFile(png, decoded, WritePng); !written)
        return Error(written.reason());
    if (const Status written = WriteFile(dib, decoded, WriteDib); !written) {
        // WriteFile has removed its own partial bitmap by now; the finished PNG goes too, so that
        // the two exist together or not at all.
        native::RemoveQuietly(png);
        return Error(written.reason());
    }
    return "ok";
}

}  // namespace pixcinch::editor
