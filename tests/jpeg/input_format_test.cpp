// Telling a picture's format from its first bytes, whatever its name.

#include <gtest/gtest.h>

#include <string>

#include "core/codec/input/input_file.h"

using namespace pixcinch::jpeg;

namespace {

// An ISO media file's first box: "ftyp", a major brand, a minor version and
// the compatible brands.
std::string Ftyp(const std::string& major, const std::string& compatible) {
    // The fixed part is 16 bytes: length, "ftyp", major brand and minor version, four each. With
    // "mif1heic" the box is 24 bytes long. The length is big-endian and just its last byte is
    // filled in, so a box must stay under 256 bytes.
    const std::size_t size = 16 + compatible.size();
    std::string box = {char(0), char(0), char(0), char(size)};
    return box + "ftyp" + major + std::string(4, '\0') + compatible;
}

TEST(InputFormat, ToldByContentAlone) {
    // Heads with a zero byte that matters are given an explicit length, since a plain literal
    // would end at the first zero. In "brand past the box" the box declares 20 bytes and "heic"
    // starts at byte 20, so it must not count as a compatible brand.
    const struct {
        const char* name;
        std::string head;
        Format format;
    } cases[] = {
        {"jpeg", "\xff\xd8\xff\xe0", Format::Jpeg},
        {"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), Format::Png},
        {"webp", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), Format::Webp},
        {"riff of sound", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), Format::Other},
        {"heic", Ftyp("heic", "mif1heic"), Format::Heif},
        {"heix", Ftyp("heix", ""), Format::Heif},
        {"avif", Ftyp("avif", "mif1miaf"), Format::Heif},
        {"sequence", Ftyp("msf1", "hevc"), Format::Heif},
        {"other major, heif compatible", Ftyp("MiHE", "MiHEmiafMiHBheic"), Format::Heif},
        {"mp4 video", Ftyp("isom", "isomiso2mp41"), Format::Other},
        {"brand past the box", Ftyp("isom", "mp41") + "heic", Format::Other},
        {"gif", "GIF89a\x01\0\x01\0", Format::Other},
        {"tiff", std::string("II*\0", 4), Format::Other},
        {"text", "hello, world", Format::Other},
        {"one byte", "\xff", Format::Other},
        {"nothing", "", Format::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty head passes a valid pointer with size 0.
        EXPECT_EQ(SniffFormat(reinterpret_cast<const unsigned char*>(c.head.data()), c.head.size()),
                  c.format);
    }
}

}  // namespace
