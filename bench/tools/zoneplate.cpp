// Writes a zone plate as a binary PPM on standard output: concentric rings
// whose spatial frequency rises with the distance from the centre until it
// reaches the pixel grid's limit at the corners. Every downscaler aliases
// such a picture somewhere; how close it stays to a reference resize shows
// how well its filter keeps out frequencies it cannot represent.
//   zoneplate <width> <height>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <width> <height>\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width < 2 || height < 2) {
        std::fprintf(stderr, "the picture must be at least 2x2\n");
        return 2;
    }
    // Phase k*r^2 has local frequency k*r/pi cycles per pixel; 0.5 at the corner.
    const double cx = width / 2.0, cy = height / 2.0;
    const double k = M_PI * 0.5 / std::sqrt(cx * cx + cy * cy);
    std::printf("P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double v = 127.5 + 127.0 * std::cos(k * (dx * dx + dy * dy));
            const auto g = static_cast<unsigned char>(std::lround(v));
            row[std::size_t(x) * 3] = row[std::size_t(x) * 3 + 1] = row[std::size_t(x) * 3 + 2] = g;
        }
        std::fwrite(row.data(), 1, row.size(), stdout);
    }
    return 0;
}
