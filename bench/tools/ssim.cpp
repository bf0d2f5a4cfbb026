// ssim <reference.ppm> <candidate.ppm>: the mean SSIM of the two pictures'
// luma (Rec. 601 weights), with the usual 11x11 Gaussian window (sigma 1.5)
// and constants K1 = 0.01, K2 = 0.03. Written for the benchmark because this
// ImageMagick has no SSIM metric and ffmpeg is not otherwise needed.
// Reads binary PPM (P6) or PGM (P5), 8-bit.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Samples are stored row by row, one luma value per pixel on a 0 to 255 scale, so pixel (x, y)
// sits at v[y * width + x].
struct Plane {
    int width = 0, height = 0;
    std::vector<double> v;
};

bool ReadLuma(const char* path, Plane& plane) {
    std::ifstream in(path, std::ios::binary);
    // Header fields may be separated by comment lines; ImageMagick copies a
    // JPEG's comment marker into one.
    auto field = [&in]() -> std::string {
        std::string token;
        while (in >> token && token[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        }
        return token;
    };
    const std::string magic = field();
    plane.width = std::atoi(field().c_str());
    plane.height = std::atoi(field().c_str());
    const int maxval = std::atoi(field().c_str());
    // The reads above stop right after maxval, so the one whitespace byte that ends the header is
    // still waiting. Left there, it would become the first sample and shift all the others by one
    // byte.
    in.get();
    if (!in || (magic != "P6" && magic != "P5") || maxval != 255) {
        return false;
    }
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<unsigned char> raw(std::size_t(plane.width) * plane.height * channels);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    // A file with fewer samples than its header promises makes the read fail and is refused here;
    // bytes after the last sample are ignored.
    if (!in) {
        return false;
    }
    plane.v.resize(std::size_t(plane.width) * plane.height);
    for (std::size_t i = 0; i < plane.v.size(); ++i) {
        // The three weights add up to 1, so a grey pixel keeps its value, while pure red (255, 0,
        // 0) becomes 76.245. Nothing is rounded.
        plane.v[i] = channels == 1
                         ? raw[i]
                         : 0.299 * raw[3 * i] + 0.587 * raw[3 * i + 1] + 0.114 * raw[3 * i + 2];
    }
    return true;
}

// Separable Gaussian blur with the window clipped (and renormalised) at edges.
std::vector<double> Blur(const std::vector<double>& in, int w, int h) {
    // A radius of 5 gives 11 taps. A 2-D Gaussian is the product of two 1-D ones, so a row pass
    // followed by a column pass needs at most 22 samples per pixel instead of 121.
    constexpr int r = 5;
    double kernel[2 * r + 1];
    for (int i = -r; i <= r; ++i) {
        kernel[i + r] = std::exp(-(i * i) / (2 * 1.5 * 1.5));
    }
    std::vector<double> tmp(in.size()), out(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0, n = 0;
            for (int k = -r; k <= r; ++k) {
                const int xx = x + k;
                // At x = 0 only k = 0 to 5 take part. Dividing by the weights actually used, not
                // the full kernel's sum, keeps a flat area flat up to the border.
                if (xx >= 0 && xx < w) {
                    s += kernel[k + r] * in[std::size_t(y) * w + xx];
                    n += kernel[k + r];
                }
            }
            tmp[std::size_t(y) * w + x] = s / n;
        }
    }
    // The column pass reads the finished row pass from tmp and writes elsewhere, so no pixel is
    // computed from neighbours already blurred vertically.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0, n = 0;
            for (int k = -r; k <= r; ++k) {
                const int yy = y + k;
                if (yy >= 0 && yy < h) {
                    s += kernel[k + r] * tmp[std::size_t(yy) * w + x];
                    n += kernel[k + r];
                }
            }
            out[std::size_t(y) * w + x] = s / n;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Plane a, b;
    if (argc != 3 || !ReadLuma(argv[1], a) || !ReadLuma(argv[2], b)) {
        std::fprintf(stderr, "usage: ssim <reference.ppm> <candidate.ppm> (8-bit P5/P6)\n");
        return 2;
    }
    // The loops below use one index for the same pixel in both pictures, which holds only when the
    // dimensions match.
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "ssim: sizes differ (%dx%d vs %dx%d)\n", a.width, a.height, b.width,
                     b.height);
        return 2;
    }
    const int w = a.width, h = a.height;
    const std::size_t n = a.v.size();
    std::vector<double> aa(n), bb(n), ab(n);
    for (std::size_t i = 0; i < n; ++i) {
        aa[i] = a.v[i] * a.v[i];
        bb[i] = b.v[i] * b.v[i];
        ab[i] = a.v[i] * b.v[i];
    }
    const auto ma = Blur(a.v, w, h), mb = Blur(b.v, w, h);
    const auto saa = Blur(aa, w, h), sbb = Blur(bb, w, h), sab = Blur(ab, w, h);
    // These come to 6.5025 and 58.5225. They keep the division defined in flat black areas, where
    // both pictures have zero mean and variance and the quotient becomes 1.
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Variance is the blurred square minus the square of the blurred value, and covariance
        // follows the same pattern, so all five blurs must use the same window.
        const double va = saa[i] - ma[i] * ma[i], vb = sbb[i] - mb[i] * mb[i];
        const double cov = sab[i] - ma[i] * mb[i];
        sum += ((2 * ma[i] * mb[i] + c1) * (2 * cov + c2)) /
               ((ma[i] * ma[i] + mb[i] * mb[i] + c1) * (va + vb + c2));
    }
    std::printf("%.5f\n", sum / double(n));
    return 0;
}
