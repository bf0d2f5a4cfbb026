// The bytes a JPEG file spends on metadata: its APP1-APP15 and COM segments
// (Exif, colour profile, XMP, comments) before the first scan, markers
// included. The sweep adds them to mozjpeg's bytes, whose files (written by
// sharp) carry none, so the two encoders are compared on the same content.
//
// usage: metadata_bytes <file.jpg>   prints one number

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.jpg>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> d{std::istreambuf_iterator<char>(in), {}};
    long total = 0;
    std::size_t i = 2;  // after SOI
    while (i + 3 < d.size() && d[i] == 0xFF && d[i + 1] != 0xDA) {
        const unsigned marker = d[i + 1];
        const std::size_t length = std::size_t(d[i + 2]) << 8 | d[i + 3];
        if ((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE) {
            total += long(length) + 2;
        }
        i += 2 + length;
    }
    std::printf("%ld\n", total);
    return 0;
}
