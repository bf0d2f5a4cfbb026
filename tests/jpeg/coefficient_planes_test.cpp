// The luma's quality guessed while the picture decodes: wherever the
// guesses fall, the coefficients come out as where nothing is guessed, so
// a shrink writes the same file on every machine.

#include "core/codec/encode/coefficient_planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/codec/encode/encoder_setup.h"

namespace pixcinch::jpeg {
namespace {

constexpr int kWidth = 203, kHeight = 181;

// The top third smooth, the rest ever busier: the rows judged first choose
// another quality than the whole picture, so guessed rows are coded again.
std::uint8_t Sample(int c, int x, int y) {
    if (c > 0) {
        return std::uint8_t(128 + 40 * std::sin(x * 0.05 + y * 0.03 + c));
    }
    if (y < kHeight / 3) {
        return std::uint8_t(100 + x / 4 + y / 8);
    }
    const double busy = double(y - kHeight / 3) / kHeight;
    return std::uint8_t(128 + 120 * busy * std::sin(x * 1.7 + y * 2.3) * std::cos(x * 0.9 - y));
}

struct Compressor {
    Compressor() {
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        info.image_width = kWidth;
        info.image_height = kHeight;
        info.input_components = 3;
        info.in_color_space = JCS_YCbCr;
        jpeg_set_defaults(&info);  // 4:2:0
        jpeg_mem_dest(&info, &buffer, &size);
        info.optimize_coding = TRUE;
    }
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    void SetLumaQuality(int quality) {
        jpeg_add_quant_table(&info, 0, kFlatterLuminance, jpeg_quality_scaling(quality), TRUE);
    }

    jpeg_error_mgr errors{};
    jpeg_compress_struct info{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Hands the picture to `planes` an iMCU row at a time, padded as the
// shrink pads it.
void TakeEveryRow(CoefficientPlanes& planes, const jpeg_compress_struct& enc) {
    const std::vector<PlaneLayout> layouts = LayoutPlanes(enc);
    const int imcuRows = (kHeight + 15) / 16, mcus = (kWidth + 15) / 16;
    for (int row = 0; row < imcuRows; ++row) {
        std::vector<std::vector<std::uint8_t>> samples(layouts.size());
        std::vector<std::vector<JSAMPROW>> pointers(layouts.size());
        std::vector<JSAMPARRAY> planeRows;
        for (std::size_t c = 0; c < layouts.size(); ++c) {
            const PlaneLayout& plane = layouts[c];
            const int stride = mcus * plane.hSamp * DCTSIZE, rows = plane.vSamp * DCTSIZE;
            samples[c].resize(std::size_t(stride * rows));
            for (int r = 0; r < rows; ++r) {
                const int y = std::min(row * rows + r, plane.height - 1);
                for (int x = 0; x < stride; ++x) {
                    samples[c][std::size_t(r * stride + x)] =
                        Sample(int(c), std::min(x, plane.width - 1), y);
                }
                pointers[c].push_back(&samples[c][std::size_t(r * stride)]);
            }
            planeRows.push_back(pointers[c].data());
        }
        planes.Take(planeRows.data());
    }
}

// The file the coefficients make, and the luma quality chosen.
std::string Coded(CoefficientPlanes::LumaGuess guess, int& chosen) {
    Compressor compressor;
    compressor.SetLumaQuality(kLowestLumaQuality);
    CoefficientPlanes planes(compressor.info, kTrellisLambda, true, guess);
    EXPECT_EQ(planes.Allocate(), "");
    KeptPlanes kept;
    planes.Keep(kept);
    TakeEveryRow(planes, compressor.info);
    chosen = planes.ChooseLumaQuality();
    compressor.SetLumaQuality(chosen);
    planes.QuantiseHeldLuma(compressor.info);
    planes.Finish();
    jpeg_write_coefficients(&compressor.info, planes.arrays());
    jpeg_finish_compress(&compressor.info);
    return std::string(reinterpret_cast<const char*>(compressor.buffer), compressor.size);
}

TEST(CoefficientPlanes, GuessedLumaComesOutAsLumaCodedOnceChosen) {
    int chosenAlone = 0, chosenGuessed = 0;
    const std::string alone = Coded(CoefficientPlanes::LumaGuess::Never, chosenAlone);
    const std::string guessed = Coded(CoefficientPlanes::LumaGuess::Always, chosenGuessed);
    EXPECT_EQ(chosenAlone, chosenGuessed);
    EXPECT_GT(alone.size(), 1000U);
    EXPECT_TRUE(alone == guessed) << alone.size() << " bytes against " << guessed.size();
}

}  // namespace
}  // namespace pixcinch::jpeg
