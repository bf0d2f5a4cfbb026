#include "core/jpeg/scan_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

// The picture's coefficients written again, sequential or with libjpeg's
// simple progressive script, the tables counted by libjpeg or by us.
Transcoded Transcode(const std::string& jpeg, bool progressive, Coding coding) {
    jpeg_error_mgr errors{};
    jpeg_decompress_struct in{};
    in.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&in);

    jpeg_compress_struct out{};
    out.err = jpeg_std_error(&errors);
    jpeg_create_compress(&out);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    jpeg_copy_critical_parameters(&in, &out);
    out.optimize_coding = TRUE;
    if (progressive) {
        jpeg_simple_progression(&out);
    }

    Transcoded result;
    ScanStatistics statistics(out);
    std::vector<std::vector<JBLOCKROW>> rows(std::size_t(in.num_components));
    std::vector<JBLOCKARRAY> blocks;
    for (int c = 0; c < in.num_components; ++c) {
        const jpeg_component_info& component = in.comp_info[c];
        for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
            rows[std::size_t(c)].push_back(in.mem->access_virt_barray(
                reinterpret_cast<j_common_ptr>(&in), arrays[c], row, 1, FALSE)[0]);
        }
        blocks.push_back(rows[std::size_t(c)].data());
    }
    const int imcuRows = int((in.image_height + JDIMENSION(in.max_v_samp_factor * DCTSIZE) - 1) /
                             JDIMENSION(in.max_v_samp_factor * DCTSIZE));
    for (int r = 0; r < imcuRows; ++r) {
        statistics.Add(blocks, r);
    }
    statistics.Finish();
    result.estimate = statistics.Bytes(out);
    if (coding == Coding::OurCounts && !progressive) {
        out.optimize_coding = FALSE;
        statistics.Install(out, 0);
    }

    jpeg_write_coefficients(&out, arrays);
    if (coding == Coding::OurCounts && progressive) {
        UseCountedTables(out, statistics);
    }
    jpeg_finish_compress(&out);
    result.bytes.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&out);
    std::free(buffer);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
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
