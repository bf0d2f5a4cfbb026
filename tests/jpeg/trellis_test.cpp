#include "core/codec/encode/trellis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/codec/encode/coefficient_planes.h"
#include "core/jpeg/jpeg_codec.h"
#include "native/temp_folder.h"

namespace pixcinch::jpeg {
namespace {

using pixcinch::testing::TempFolder;

// The tables a shrink starts from: quality 85, the standard Huffman tables.
class Tables {
public:
    // The order matters to libjpeg: the error handler comes before the create call, and the colour
    // space and component count before jpeg_set_defaults, which picks the tables from them. No
    // destination or image size is needed, since nothing is compressed.
    Tables() {
        info_.err = jpeg_std_error(&errors_);
        jpeg_create_compress(&info_);
        info_.in_color_space = JCS_YCbCr;
        info_.input_components = 3;
        jpeg_set_defaults(&info_);
        // Quality 85 scales the standard steps to 30 %: a luma DC step of 16 becomes (16 * 30 +
        // 50) / 100 = 5. TRUE keeps each step within 1 to 255.
        jpeg_set_quality(&info_, 85, TRUE);
    }
    // Frees the tables too, so what Steps and Ac hand out is valid only while this object lives.
    ~Tables() { jpeg_destroy_compress(&info_); }
    // Table 0 is for luma and 1 for chroma. The steps stand in natural row order, not zigzag, so
    // index k here matches index k of a block.
    const UINT16* Steps(int table) const { return info_.quant_tbl_ptrs[table]->quantval; }
    const JHUFF_TBL& Ac(int table) const { return *info_.ac_huff_tbl_ptrs[table]; }

private:
    jpeg_compress_struct info_{};
    jpeg_error_mgr errors_{};
};

// Samples are interleaved and rows have no padding: channel ch of pixel (x, y) is at (y * width +
// x) * channels + ch. A width of 0 means that nothing was decoded.
struct Picture {
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> samples;
};

// A file opened for libjpeg, its header read; closed when it goes.
class Reader {
public:
    // If the file can't be opened, info stays zeroed and must not be passed to libjpeg, so callers
    // ask opened() first.
    explicit Reader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        if (file_) {
            info.err = jpeg_std_error(&errors_);
            jpeg_create_decompress(&info);
            jpeg_stdio_src(&info, file_);
            jpeg_read_header(&info, TRUE);
        }
    }
    ~Reader() {
        if (file_) {
            jpeg_destroy_decompress(&info);
            std::fclose(file_);
        }
    }
    // info.err points at this object's own errors_, and the destructor closes file_: a copy would
    // point into another object and close the file twice.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool opened() const { return file_ != nullptr; }

    jpeg_decompress_struct info{};

private:
    jpeg_error_mgr errors_{};
    std::FILE* file_;
};

Picture Decode(const std::string& path, J_COLOR_SPACE space) {
    Picture picture;
    Reader reader(path);
    if (!reader.opened()) {
        return picture;
    }
    jpeg_decompress_struct& info = reader.info;
    // Must be set after the header is read, which chooses a default, and before decompression
    // starts. Grayscale from a YCbCr file is its Y plane as stored, with no colour conversion.
    info.out_color_space = space;
    jpeg_start_decompress(&info);
    // The output sizes are settled by jpeg_start_decompress and can't be relied on before it.
    picture.width = int(info.output_width);
    picture.height = int(info.output_height);
    picture.channels = info.output_components;
    const std::size_t stride = std::size_t(picture.width) * std::size_t(picture.channels);
    picture.samples.resize(stride * std::size_t(picture.height));
    // libjpeg advances output_scanline itself, so the row pointer is worked out again for each
    // call. Every row has to be read, or jpeg_finish_decompress reports an error.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.samples.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return picture;
}

// For a progressive file: whether its scans, read to the end, send every
// bit of every coefficient. Sequential files send them all in one scan.
bool SendsEveryBit(const std::string& path, bool* progressive = nullptr) {
    Reader reader(path);
    if (!reader.opened()) {
        return false;
    }
    jpeg_decompress_struct& info = reader.info;
    // Reads all scans up to the end of the file, so coef_bits below describes the final state, not
    // that after the first scan.
    jpeg_read_coefficients(&info);
    if (progressive) {
        *progressive = info.progressive_mode;
    }
    // coef_bits holds the number of low bits still missing from a coefficient, or -1 if no scan
    // sent it. A first scan that stops two bits short leaves 2, and its refinements make it 1 and
    // then 0, so only 0 is complete. The array exists for progressive files only, hence the test
    // below.
    bool every = true;
    if (info.progressive_mode) {
        for (int c = 0; c < info.num_components; ++c) {
            for (int k = 0; k < DCTSIZE2; ++k) {
                every = every && info.coef_bits[c][k] == 0;
            }
        }
    }
    jpeg_finish_decompress(&info);
    return every;
}

// Three channels are taken as RGB and stored by libjpeg's defaults as YCbCr with colour halved
// both ways, so an MCU covers 16 x 16 pixels; one channel is stored as grey in single 8 x 8
// blocks.
void Encode(const Picture& picture, const std::string& path, int quality) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = picture.channels;
    info.in_color_space = picture.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(picture.width) * std::size_t(picture.channels);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.samples.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, where floor(q + 0.5) alone would
// turn -2.5 into -2.
int Rounded(float coefficient, UINT16 step) {
    const float q = coefficient / float(step);
    return int(q < 0 ? -std::floor(-q + 0.5F) : std::floor(q + 0.5F));
}

// The squared error of a quantised block against its coefficients, which
// is the pixels' (the DCT is orthonormal).
double SquaredError(const float* coefficients, const JCOEF* block, const UINT16* steps) {
    double sum = 0;
    for (int k = 0; k < DCTSIZE2; ++k) {
        // The block holds levels, so each is multiplied by its step before comparing: a
        // coefficient of 13 at step 5 with level 3 stands for 15 and adds 4 to the sum.
        const double e = double(coefficients[k]) - double(block[k]) * steps[k];
        sum += e * e;
    }
    return sum;
}

// Compares with the textbook double sum in double precision; the tolerance leaves room for
// single-precision arithmetic. The fixed seed gives the same block in each run.
TEST(ForwardDct, MatchesTheTransformsDefinition) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> samples(DCTSIZE2);
    for (auto& s : samples) {
        s = std::uint8_t(random() % 256);
    }
    const std::uint8_t* rows[DCTSIZE];
    for (int y = 0; y < DCTSIZE; ++y) {
        rows[y] = samples.data() + y * DCTSIZE;
    }
    float coefficients[DCTSIZE2];
    // The 0 is the column where the block starts in the rows; the photograph test passes its bx
    // there.
    ForwardDct(rows, 0, coefficients);
    const double pi = std::acos(-1.0);
    for (int u = 0; u < DCTSIZE; ++u) {
        for (int v = 0; v < DCTSIZE; ++v) {
            double sum = 0;
            for (int y = 0; y < DCTSIZE; ++y) {
                for (int x = 0; x < DCTSIZE; ++x) {
                    sum += (samples[std::size_t(y * DCTSIZE + x)] - 128.0) *
                           std::cos((2 * y + 1) * u * pi / 16) *
                           std::cos((2 * x + 1) * v * pi / 16);
                }
            }
            // The scaling makes the transform orthonormal, which SquaredError depends on. A block
            // of 255s sums to 64 * 127 = 8128 and gives a DC of 8128 / 4 / 2 = 1016.
            const double expected =
                sum / 4 * (u == 0 ? std::sqrt(0.5) : 1.0) * (v == 0 ? std::sqrt(0.5) : 1.0);
            EXPECT_NEAR(coefficients[u * DCTSIZE + v], expected, 1e-3) << u << "," << v;
        }
    }
}

// At lambda 0 bits must carry no weight, so the level nearest to each coefficient has to win,
// zeros and the end of the block included.
TEST(TrellisQuantiser, LambdaZeroRoundsEveryCoefficientToNearest) {
    const Tables tables;
    for (int table = 0; table < 2; ++table) {
        const TrellisQuantiser quantiser(tables.Steps(table), tables.Ac(table), 0.0F);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> value(-400.0F, 400.0F);
        for (int b = 0; b < 500; ++b) {
            float coefficients[DCTSIZE2];
            // About one value in four spans ±400 and the others ±8, which round to 0 wherever the
            // step is 17 or more.
            for (float& c : coefficients) {
                // Mostly small, as in photographs, so that runs and ends occur.
                c = value(random) * (random() % 4 == 0 ? 1.0F : 0.02F);
            }
            JCOEF out[DCTSIZE2];
            quantiser.Quantise(coefficients, out);
            for (int k = 0; k < DCTSIZE2; ++k) {
                ASSERT_EQ(out[k], Rounded(coefficients[k], tables.Steps(table)[k]))
                    << "table " << table << ", block " << b << ", coefficient " << k;
            }
        }
    }
}

// Every block of a real photograph: never more bits than rounding, and what
// is saved costs little of the picture.
TEST(TrellisQuantiser, OnAPhotographSavesBitsAndKeepsThePicture) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    const Picture photo = Decode(std::string(photos) + "/canon-1920x1280-q98.jpg", JCS_GRAYSCALE);
    // Also catches a photograph that could not be opened, whose width would be 0.
    ASSERT_EQ(photo.width, 1920);
    const Tables tables;
    // Lambda 0 is plain rounding, as the test above establishes, so this is the baseline for both
    // bits and error.
    const TrellisQuantiser plain(tables.Steps(0), tables.Ac(0), 0.0F);
    const TrellisQuantiser trellis(tables.Steps(0), tables.Ac(0), kTrellisLambda);
    double plainBits = 0, trellisBits = 0, plainError = 0, trellisError = 0;
    int moreBits = 0;
    // Only whole blocks are taken; a partial one at an edge would make ForwardDct read past the
    // row or the picture.
    for (int by = 0; by + DCTSIZE <= photo.height; by += DCTSIZE) {
        for (int bx = 0; bx + DCTSIZE <= photo.width; bx += DCTSIZE) {
            const std::uint8_t* rows[DCTSIZE];
            for (int y = 0; y < DCTSIZE; ++y) {
                rows[y] = photo.samples.data() + std::size_t(by + y) * std::size_t(photo.width);
            }
            float coefficients[DCTSIZE2];
            ForwardDct(rows, std::size_t(bx), coefficients);
            JCOEF a[DCTSIZE2], b[DCTSIZE2];
            plain.Quantise(coefficients, a);
            trellis.Quantise(coefficients, b);
            EXPECT_EQ(a[0], b[0]) << "the DC is left to plain rounding";
            // Adds 1 for each block that got longer. The small margin absorbs float rounding in
            // the two sums of bits.
            moreBits += trellis.AcBits(b) > plain.AcBits(a) + 1e-3F;
            plainBits += plain.AcBits(a);
            trellisBits += trellis.AcBits(b);
            plainError += SquaredError(coefficients, a, tables.Steps(0));
            trellisError += SquaredError(coefficients, b, tables.Steps(0));
        }
    }
    EXPECT_EQ(moreBits, 0);
    EXPECT_LT(trellisBits, 0.97 * plainBits);  // 26 % on this photo, for 0.2 dB
    const double pixels = double(photo.width) * photo.height;
    // Coefficient error stands in for pixel error, so no inverse transform is needed. A mean
    // squared error of 1 would be 48.1 dB; the 1 dB allowed below lets the error grow by about 26
    // %.
    const double plainPsnr = 10 * std::log10(255.0 * 255.0 * pixels / plainError);
    const double trellisPsnr = 10 * std::log10(255.0 * 255.0 * pixels / trellisError);
    EXPECT_GT(trellisPsnr, plainPsnr - 1.0) << plainPsnr << " dB rounded, " << trellisPsnr;
}

// Through the whole shrink at 100 %: the blocks land where they belong,
// the partial ones at the right and bottom edges included.
TEST(TrellisShrink, DecodesToTheSamePictureWithinABound) {
    struct Case {
        int width, height, channels;
    };
    // With 16-pixel MCUs, 203 x 117 leaves 11 columns and 5 rows over, 16 x 16 fills one MCU
    // exactly, and 9 x 300 is narrower than one. The grey 75 x 41 leaves 3 columns and 1 row over
    // its 8-pixel blocks.
    for (const Case c : {Case{203, 117, 3}, Case{75, 41, 1}, Case{16, 16, 3}, Case{9, 300, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.channels));
        Picture source{c.width, c.height, c.channels, {}};
        std::mt19937 random(3);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                for (int ch = 0; ch < c.channels; ++ch) {
                    // Smooth shapes different in each channel, with a little grain.
                    const double v = 128 + 60 * std::sin(x * 0.07 + ch) * std::cos(y * 0.05) +
                                     40.0 * x / c.width - 20.0 * y / c.height +
                                     double(random() % 9) - 4;
                    source.samples.push_back(std::uint8_t(std::clamp(v, 0.0, 255.0)));
                }
            }
        }
        TempFolder temp;
        Encode(source, temp / "in.jpg", 100);
        const ShrinkResult result = ShrinkJpeg(temp / "in.jpg", temp / "out.jpg", 100, 100);
        ASSERT_TRUE(result.ok()) << result.detail;
        const J_COLOR_SPACE space = c.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
        // The shrink is measured against the decoded input, not the source samples, so the loss of
        // the first encoding doesn't count.
        const Picture in = Decode(temp / "in.jpg", space);
        const Picture out = Decode(temp / "out.jpg", space);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        // Mean absolute error over the whole picture and over its last
        // column and row of blocks, where padding and dummy blocks go.
        double all = 0, edge = 0;
        int edges = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                for (int ch = 0; ch < c.channels; ++ch) {
                    const std::size_t i = (std::size_t(y) * c.width + x) * c.channels + ch;
                    const double e = std::abs(int(in.samples[i]) - int(out.samples[i]));
                    all += e;
                    // For 203 x 117 this strip is about a tenth of the picture. A mean error of 20
                    // confined to it would add only about 2 to the overall mean and pass that
                    // bound, so it has a bound of its own.
                    if (x >= c.width - 8 || y >= c.height - 8) {
                        edge += e;
                        ++edges;
                    }
                }
            }
        }
        EXPECT_LT(all / double(in.samples.size()), 3.0);
        EXPECT_LT(edge / edges, 4.0);
    }
}

// The last frequency of a file's second scan: where the first AC scan
// stops tells which progressive script wrote it. -1 without one.
int SecondScanEnd(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string d{std::istreambuf_iterator<char>(in), {}};
    // 0xFF 0xDA never occurs inside coded data, where 0xFF is stuffed.
    const std::size_t first = d.find("\xFF\xDA");
    // The search goes on past the first marker. The npos test comes first because npos + 2 would
    // wrap round to 1 and search the file again.
    const std::size_t second = first == std::string::npos ? first : d.find("\xFF\xDA", first + 2);
    if (second == std::string::npos) {
        return -1;
    }
    // Length (2), component count (1), a selector pair per component, Ss, Se.
    const std::size_t se = second + 4 + 1 + 2 * std::size_t(std::uint8_t(d[second + 4])) + 1;
    // With one component and the marker at offset 0, the count is at 4, the selector pair at 5 and
    // 6, Ss at 7 and Se at 8. The cast keeps the byte from being read as negative where char is
    // signed.
    return se < d.size() ? std::uint8_t(d[se]) : -1;
}

// How many scans a file has.
int Scans(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string d{std::istreambuf_iterator<char>(in), {}};
    int scans = 0;
    for (std::size_t at = d.find("\xFF\xDA"); at != std::string::npos;
         at = d.find("\xFF\xDA", at + 2)) {
        ++scans;
    }
    return scans;
}

// A photograph's colour scans are written each by a compressor of its own,
// all at once, and put together, with whichever script the counts find
// smallest: the file must still carry every scan once and every bit of
// every coefficient.
TEST(TrellisShrink, ProgressiveScansWrittenApartSendEveryBit) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    struct Row {
        const char* photo;
        int firstAcScanEnd;  // 2: kLowFrequenciesFirst or kOneRefinement, 8: kColourScans
        int scans;           // 9, 8 and 9
    };
    for (const Row& row :
         {Row{"canon-1920x1280-q98.jpg", 2, 9}, Row{"sony-2560x1600-prog422-q90.jpg", 8, 9}}) {
        TempFolder temp;
        const ShrinkResult result =
            ShrinkJpeg(std::string(photos) + "/" + row.photo, temp / "out.jpg", 90, 90);
        ASSERT_TRUE(result.ok()) << row.photo << ": " << result.detail;
        bool progressive = false;
        EXPECT_TRUE(SendsEveryBit(temp / "out.jpg", &progressive)) << row.photo;
        EXPECT_TRUE(progressive) << row.photo;
        EXPECT_EQ(SecondScanEnd(temp / "out.jpg"), row.firstAcScanEnd) << row.photo;
        EXPECT_EQ(Scans(temp / "out.jpg"), row.scans) << row.photo;
    }
}

// Concentric rings whose frequency rises to the pixel grid's limit at the
// corners: fine detail all over, where progressive scans save next to
// nothing.
Picture ZonePlate(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = 3;
    const double cx = width / 2.0, cy = height / 2.0;
    const double k = std::numbers::pi * 0.5 / std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const auto grey =
                std::uint8_t(std::lround(127.5 + 127.0 * std::cos(k * (dx * dx + dy * dy))));
            picture.samples.insert(picture.samples.end(), {grey, grey, grey});
        }
    }
    return picture;
}

// A progressive file costs whoever opens it more time and memory, so it is
// written only where it saves enough: a photograph at 90 % is, fine detail
// all over (0.2 % smaller progressive) is not.
TEST(TrellisShrink, ProgressiveOnlyWhereItSavesEnough) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    TempFolder temp;
    Encode(ZonePlate(800, 600), temp / "rings.jpg", 97);
    struct Row {
        std::string picture;
        bool progressive;
    };
    for (const Row& row : {Row{std::string(photos) + "/canon-1920x1280-q98.jpg", true},
                           Row{temp / "rings.jpg", false}}) {
        const ShrinkResult result = ShrinkJpeg(row.picture, temp / "out.jpg", 90, 90);
        ASSERT_TRUE(result.ok()) << row.picture << ": " << result.detail;
        bool progressive = !row.progressive;
        EXPECT_TRUE(SendsEveryBit(temp / "out.jpg", &progressive)) << row.picture;
        EXPECT_EQ(progressive, row.progressive) << row.picture;
    }
}

}  // namespace
}  // namespace pixcinch::jpeg
