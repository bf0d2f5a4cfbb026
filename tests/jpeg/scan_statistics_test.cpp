#include "core/codec/encode/scan_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "support/images.h"

namespace pixcinch::jpeg {
namespace {

using pixcinch::testing::EncodeJpeg;
using pixcinch::testing::Grey;
using pixcinch::testing::Image;
using pixcinch::testing::TexturedImage;

enum class Coding { LibjpegCounts, OurCounts };

struct Transcoded {
    std::string bytes;
    std::int64_t estimate = 0;  // ScanStatistics::Bytes of the scans written
};

// A JPEG's coefficients, block rows as the counts read them.
struct Coefficients {
    explicit Coefficients(const std::string& jpeg) {
        in.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&in);
        jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.data()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&in, TRUE);
        arrays = jpeg_read_coefficients(&in);
        rows.resize(std::size_t(in.num_components));
        for (int c = 0; c < in.num_components; ++c) {
            const jpeg_component_info& component = in.comp_info[c];
            for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
                rows[std::size_t(c)].push_back(in.mem->access_virt_barray(
                    reinterpret_cast<j_common_ptr>(&in), arrays[c], row, 1, FALSE)[0]);
            }
            blocks.push_back(rows[std::size_t(c)].data());
        }
        imcuRows = int((in.image_height + JDIMENSION(in.max_v_samp_factor * DCTSIZE) - 1) /
                       JDIMENSION(in.max_v_samp_factor * DCTSIZE));
    }
    ~Coefficients() {
        jpeg_finish_decompress(&in);
        jpeg_destroy_decompress(&in);
    }
    Coefficients(const Coefficients&) = delete;
    Coefficients& operator=(const Coefficients&) = delete;

    jpeg_error_mgr errors{};
    jpeg_decompress_struct in{};
    jvirt_barray_ptr* arrays = nullptr;
    std::vector<std::vector<JBLOCKROW>> rows;
    std::vector<JBLOCKARRAY> blocks;  // per component
    int imcuRows = 0;
};

// A compressor for the coefficients' picture, sequential or with libjpeg's
// simple progressive script, writing into `buffer`.
struct Compressor {
    Compressor(Coefficients& from, bool progressive) {
        out.err = jpeg_std_error(&errors);
        jpeg_create_compress(&out);
        jpeg_mem_dest(&out, &buffer, &size);
        jpeg_copy_critical_parameters(&from.in, &out);
        out.optimize_coding = TRUE;
        if (progressive) {
            jpeg_simple_progression(&out);
        }
    }
    ~Compressor() {
        jpeg_destroy_compress(&out);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    jpeg_error_mgr errors{};
    jpeg_compress_struct out{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

void CountEveryRow(ScanStatistics& statistics, const Coefficients& from,
                   const std::vector<JBLOCKARRAY>& blocks,
                   ScanStatistics::ComponentMask components = ScanStatistics::kEveryComponent) {
    for (int r = 0; r < from.imcuRows; ++r) {
        statistics.Add(blocks, r, components);
    }
    statistics.Finish();
}

// The picture's coefficients written again, sequential or with libjpeg's
// simple progressive script, the tables counted by libjpeg or by us.
Transcoded Transcode(const std::string& jpeg, bool progressive, Coding coding) {
    Coefficients coefficients(jpeg);
    Compressor compressor(coefficients, progressive);
    jpeg_compress_struct& out = compressor.out;

    Transcoded result;
    ScanStatistics statistics(out);
    CountEveryRow(statistics, coefficients, coefficients.blocks);
    result.estimate = statistics.Bytes(out);
    if (coding == Coding::OurCounts && !progressive) {
        out.optimize_coding = FALSE;
        statistics.Install(out, 0);
    }

    jpeg_write_coefficients(&out, coefficients.arrays);
    if (coding == Coding::OurCounts && progressive) {
        UseCountedTables(out, statistics);
    }
    jpeg_finish_compress(&out);
    result.bytes.assign(reinterpret_cast<const char*>(compressor.buffer), compressor.size);
    return result;
}

// Odd sizes pad their MCUs at the right and the bottom; a flat picture
// runs end-of-band counts to their limit; quality 98 buffers correction
// bits until they must be sent.
struct Case {
    const char* name;
    Image image;
    int quality;
};
std::vector<Case> Cases() {
    Image flat(2048, 1024, 1);
    for (auto& sample : flat.pixels) {
        sample = 128;
    }
    return {
        {"colour 203 x 117", TexturedImage(203, 117), 85},
        {"colour 640 x 480 at q98", TexturedImage(640, 480, 3), 98},
        {"grey 77 x 45", Grey(TexturedImage(77, 45, 5)), 85},
        {"flat grey 2048 x 1024", flat, 75},
    };
}

// Every table built from our counts is the one libjpeg builds from its own,
// so the file is the same byte for byte: a symbol counted too few times
// could otherwise be left without a code.
TEST(ScanStatistics, TablesAreLibjpegsOwn) {
    for (const Case& c : Cases()) {
        const std::string jpeg = EncodeJpeg(c.image, c.quality);
        for (const bool progressive : {false, true}) {
            const Transcoded theirs = Transcode(jpeg, progressive, Coding::LibjpegCounts);
            const Transcoded ours = Transcode(jpeg, progressive, Coding::OurCounts);
            EXPECT_EQ(ours.bytes, theirs.bytes) << c.name << " progressive " << progressive;
        }
    }
}

// The estimate chooses between codings: each within 1 % of the file's
// entropy-coded data and tables (headers of about 200 bytes aside).
TEST(ScanStatistics, EstimatesTheSizeOfEachCoding) {
    for (const Case& c : Cases()) {
        const std::string jpeg = EncodeJpeg(c.image, c.quality);
        for (const bool progressive : {false, true}) {
            const Transcoded written = Transcode(jpeg, progressive, Coding::LibjpegCounts);
            const double truth = double(written.bytes.size());
            EXPECT_LE(double(written.estimate), truth) << c.name << " progressive " << progressive;
            EXPECT_GE(double(written.estimate), 0.99 * truth - 250)
                << c.name << " progressive " << progressive;
        }
    }
}

}  // namespace
}  // namespace pixcinch::jpeg

namespace pixcinch::jpeg {
namespace {

// A retry that changes only the colour's quantisation counts the colour
// again and keeps the luma's counts: they must come out as a fresh count of
// the new coefficients.
TEST(ScanStatistics, ForgottenComponentsCountAgainAsIfFresh) {
    const Image image = TexturedImage(203, 117);
    Coefficients first(EncodeJpeg(image, 85));
    const Coefficients colourChanged(EncodeJpeg(image, 50));
    constexpr ScanStatistics::ComponentMask kColour = 0b110;
    const std::vector<JBLOCKARRAY> mixed = {first.blocks[0], colourChanged.blocks[1],
                                            colourChanged.blocks[2]};
    for (const bool progressive : {false, true}) {
        Compressor compressor(first, progressive);
        jpeg_compress_struct& out = compressor.out;
        ScanStatistics again(out);
        CountEveryRow(again, first, first.blocks);
        const std::int64_t before = again.Bytes(out);
        EXPECT_FALSE(again.Forget(0b010)) << "the two colour planes share their tables";
        ASSERT_TRUE(again.Forget(kColour));
        CountEveryRow(again, first, colourChanged.blocks, kColour);

        ScanStatistics fresh(out);
        CountEveryRow(fresh, first, mixed);
        EXPECT_EQ(again.Bytes(out), fresh.Bytes(out)) << "progressive " << progressive;
        EXPECT_LT(again.Bytes(out), before) << "progressive " << progressive;
    }
}

}  // namespace
}  // namespace pixcinch::jpeg

namespace pixcinch::jpeg {
namespace {

// The luma sent five bits short and refined one bit a scan: point
// transforms past those most scripts use.
constexpr jpeg_scan_info kDeepScript[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 5}, {1, {0}, 1, 63, 5, 4},
    {1, {0}, 1, 63, 4, 3},      {1, {0}, 1, 63, 3, 2}, {1, {0}, 1, 63, 2, 1},
    {1, {0}, 1, 63, 1, 0},      {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
};

// Its last three refinements, DC and colour scans as kDeepScript's: counted
// together, they are counted once.
constexpr jpeg_scan_info kShallowScript[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
    {1, {0}, 1, 63, 1, 0},      {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
};

template <std::size_t N>
void SetScript(jpeg_compress_struct& out, const jpeg_scan_info (&script)[N]) {
    out.scan_info = script;
    out.num_scans = int(N);
}

template <std::size_t N>
std::string Written(Coefficients& from, const jpeg_scan_info (&script)[N],
                    const ScanStatistics* counted) {
    Compressor compressor(from, false);
    SetScript(compressor.out, script);
    jpeg_write_coefficients(&compressor.out, from.arrays);
    if (counted != nullptr) {
        UseCountedTables(compressor.out, *counted);
    }
    jpeg_finish_compress(&compressor.out);
    return std::string(reinterpret_cast<const char*>(compressor.buffer), compressor.size);
}

// Several codings counted together, each block read once for all and each
// scan they share counted once, come out as each counted alone, and as
// libjpeg counts them.
TEST(ScanStatistics, CodingsCountedTogetherAsAlone) {
    Coefficients coefficients(EncodeJpeg(TexturedImage(203, 117, 3), 98));
    Compressor compressor(coefficients, false);
    jpeg_compress_struct& out = compressor.out;
    SetScript(out, kDeepScript);

    ScanStatistics deep(out), sequential(out, ScanStatistics::Script::Sequential),
        shallow(out, kShallowScript);
    ScanStatistics* const all[] = {&deep, &sequential, &shallow};
    for (int r = 0; r < coefficients.imcuRows; ++r) {
        ScanStatistics::AddTogether(all, coefficients.blocks, r);
    }
    ScanStatistics::FinishTogether(all);

    ScanStatistics deepAlone(out), sequentialAlone(out, ScanStatistics::Script::Sequential),
        shallowAlone(out, kShallowScript);
    CountEveryRow(deepAlone, coefficients, coefficients.blocks);
    CountEveryRow(sequentialAlone, coefficients, coefficients.blocks);
    CountEveryRow(shallowAlone, coefficients, coefficients.blocks);
    EXPECT_EQ(deep.Bytes(out), deepAlone.Bytes(out));
    EXPECT_EQ(sequential.Bytes(out), sequentialAlone.Bytes(out));
    EXPECT_EQ(shallow.Bytes(out), shallowAlone.Bytes(out));
    EXPECT_EQ(Written(coefficients, kDeepScript, &deep),
              Written(coefficients, kDeepScript, nullptr));
}

}  // namespace
}  // namespace pixcinch::jpeg
