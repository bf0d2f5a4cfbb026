// The scans of the new picture: choosing their coding, and writing them.

#include "core/jpeg/scan_writer.h"

#include <cstdlib>
#include <iterator>
#include <span>
#include <thread>

#include "core/jpeg/encoder_setup.h"
#include "core/jpeg/scan_statistics.h"

namespace pixcinch::jpeg {
namespace {

// A colour script in two that two compressors write at once: libjpeg
// writes one scan after another on one thread. The last luma refinement,
// the dearest scan, is written by a second compressor whose script must
// lead up to it (a DC scan and the luma's first bits, written empty), and
// goes in before the first compressor's end marker. The two halves take
// about the same time: the q75 forest photo at 90 %, 90 ms of scans on one
// compressor that counted each scan itself, 30 ms now.
struct Split {
    std::span<const jpeg_scan_info> script, first, upToLast;
};
constexpr jpeg_scan_info kColourScansFirst[] = {
    kColourScans[0], kColourScans[1], kColourScans[2], kColourScans[3],
    kColourScans[4], kColourScans[5], kColourScans[7], kColourScans[8],
};
constexpr jpeg_scan_info kColourScansLast[] = {
    kColourScans[0], {1, {0}, 1, 63, 0, 1}, kColourScans[6]};
constexpr std::span<const jpeg_scan_info> kLowFirst(kLowFrequenciesFirst);
constexpr jpeg_scan_info kLowFrequenciesLast[] = {
    kLowFrequenciesFirst[0], {1, {0}, 3, 63, 0, 1}, kLowFrequenciesFirst[8]};
constexpr Split kSplits[] = {
    {kColourScans, kColourScansFirst, kColourScansLast},
    {kLowFrequenciesFirst, kLowFirst.first(8), kLowFrequenciesLast},
};

const Split* SplitOf(const jpeg_scan_info* script) {
    for (const Split& split : kSplits) {
        if (split.script.data() == script) {
            return &split;
        }
    }
    return nullptr;
}

// The bytes of a JPEG stream's last scan: the tables before its SOS marker,
// the marker and its entropy-coded data, up to the end marker. Empty when
// the stream is not as libjpeg writes it.
std::string LastScan(const unsigned char* data, std::size_t size) {
    std::size_t position = 2, tablesStart = 0, lastStart = 0;
    bool inTables = false;
    while (position + 2 <= size && data[position] == 0xFF) {
        const unsigned char marker = data[position + 1];
        if (marker == 0xD9) {  // end of image
            return lastStart == 0 ? std::string()
                                  : std::string(reinterpret_cast<const char*>(data) + lastStart,
                                                position - lastStart);
        }
        if (position + 4 > size) {
            break;
        }
        if (!inTables) {
            tablesStart = position;
            inTables = true;
        }
        position += 2 + (std::size_t(data[position + 2]) << 8 | data[position + 3]);
        if (marker != 0xDA) {  // not a start of scan
            continue;
        }
        lastStart = tablesStart;
        inTables = false;
        // Entropy-coded data ends at the first 0xFF that is neither a
        // stuffed byte (0xFF00) nor a restart marker.
        while (position + 1 < size &&
               (data[position] != 0xFF || data[position + 1] == 0x00 ||
                (data[position + 1] >= 0xD0 && data[position + 1] <= 0xD7))) {
            ++position;
        }
    }
    return std::string();
}

}  // namespace

std::int64_t ChooseCoding(jpeg_compress_struct& enc, const CoefficientPlanes& coefficients) {
    const ScanStatistics* sequential = coefficients.sequential();
    if (sequential == nullptr) {
        return 0;  // no counts: libjpeg counts for itself
    }
    struct Script {
        const jpeg_scan_info* scans;
        int count;
    };
    const Script candidates[] = {{enc.scan_info, enc.num_scans},
                                 {kLowFrequenciesFirst, int(std::size(kLowFrequenciesFirst))}};
    const Script* best = nullptr;
    std::int64_t bestBytes = sequential->Bytes(enc);
    for (const Script& script : candidates) {
        const ScanStatistics* counts =
            script.scans != nullptr ? coefficients.CountsOf(script.scans) : nullptr;
        const std::int64_t bytes = counts != nullptr ? counts->Bytes(enc) : -1;
        if (bytes >= 0 && bytes < bestBytes) {
            best = &script;
            bestBytes = bytes;
        }
    }
    if (best != nullptr) {
        enc.scan_info = best->scans;
        enc.num_scans = best->count;
        return bestBytes;
    }
    enc.scan_info = nullptr;
    enc.num_scans = 0;
    enc.optimize_coding = FALSE;
    sequential->Install(enc, 0);
    return bestBytes;
}

bool WrittenInTwo(const jpeg_scan_info* script) {
    return SplitOf(script) != nullptr;
}

// Writes the progressive picture with kColourScans through two compressors
// at once (see kColourScansFirst): `encoder`'s own into `file`, and a
// second one into memory whose last scan is spliced in before the end
// marker. An empty text when done.
std::string WriteProgressive(Encoder& encoder, CoefficientPlanes& coefficients,
                             const std::vector<unsigned char>& icc, std::FILE* file) {
    jpeg_compress_struct& enc = encoder.info;
    const Split& split = *SplitOf(enc.scan_info);
    const ScanStatistics& counts = *coefficients.CountsOf(enc.scan_info);
    Encoder second;
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    bool secondDone = false;
    std::thread writing([&] {
        jpeg_compress_struct& two = second.info;
        secondDone = second.created && Guard(second.errors, [&] {
                         jpeg_mem_dest(&two, &buffer, &bytes);
                         two.image_width = enc.image_width;
                         two.image_height = enc.image_height;
                         two.input_components = enc.input_components;
                         two.in_color_space = enc.in_color_space;
                         jpeg_set_defaults(&two);
                         for (int c = 0; c < enc.num_components; ++c) {
                             two.comp_info[c].h_samp_factor = enc.comp_info[c].h_samp_factor;
                             two.comp_info[c].v_samp_factor = enc.comp_info[c].v_samp_factor;
                         }
                         two.scan_info = split.upToLast.data();
                         two.num_scans = int(split.upToLast.size());
                         jpeg_write_coefficients(&two, coefficients.arrays());
                         UseCountedTables(two, counts, Written::LastScanOnly);
                         jpeg_finish_compress(&two);
                     });
    });
    const bool firstDone = Guard(encoder.errors, [&] {
        enc.scan_info = split.first.data();
        enc.num_scans = int(split.first.size());
        jpeg_write_coefficients(&enc, coefficients.arrays());
        UseCountedTables(enc, counts);
        if (!icc.empty()) {
            jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
        }
        jpeg_finish_compress(&enc);
    });
    writing.join();
    const std::string last = secondDone ? LastScan(buffer, bytes) : std::string();
    std::free(buffer);
    if (!firstDone) {
        return encoder.Error();
    }
    if (!secondDone) {
        return second.Error();
    }
    if (last.empty()) {
        return "the last scan could not be found";
    }
    static constexpr unsigned char kEndOfImage[] = {0xFF, 0xD9};
    if (std::fseek(file, -2, SEEK_END) != 0 ||
        std::fwrite(last.data(), 1, last.size(), file) != last.size() ||
        std::fwrite(kEndOfImage, 1, 2, file) != 2 || std::fflush(file) != 0) {
        return "write failed";
    }
    return std::string();
}

}  // namespace pixcinch::jpeg
