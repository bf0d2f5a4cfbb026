// The scans of the new picture: choosing their coding, and writing them.

#include "core/codec/encode/scan_writer.h"

#include <cstdlib>
#include <iterator>
#include <memory>
#include <span>
#include <thread>

#include "core/codec/encode/colour_scripts.h"
#include "core/codec/encode/encoder_setup.h"
#include "core/codec/encode/scan_statistics.h"

namespace pixcinch::jpeg {
namespace {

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
    // The script as set first: on a tie it stays.
    std::vector<std::span<const jpeg_scan_info>> candidates;
    if (enc.scan_info != nullptr) {
        candidates.emplace_back(enc.scan_info, std::size_t(enc.num_scans));
    }
    for (const ColourScript& script : kColourScripts) {
        candidates.push_back(script.script);
    }
    std::span<const jpeg_scan_info> best;
    const std::int64_t sequentialBytes = sequential->Bytes(enc);
    std::int64_t bestBytes = sequentialBytes;
    for (const std::span<const jpeg_scan_info> script : candidates) {
        const ScanStatistics* counts = coefficients.CountsOf(script.data());
        const std::int64_t bytes = counts != nullptr ? counts->Bytes(enc) : -1;
        if (bytes >= 0 && bytes < bestBytes) {
            best = script;
            bestBytes = bytes;
        }
    }
    if (!best.empty() &&
        double(bestBytes) <= double(sequentialBytes) * (1.0 - kProgressiveSaving)) {
        enc.scan_info = best.data();
        enc.num_scans = int(best.size());
        return bestBytes;
    }
    enc.scan_info = nullptr;
    enc.num_scans = 0;
    enc.optimize_coding = FALSE;
    sequential->Install(enc, 0);
    return sequentialBytes;
}

bool WrittenScanByScan(const jpeg_scan_info* script) {
    return ColourScriptOf(script) != nullptr;
}

namespace {

// The script a compressor writes scan `k` of `script` with: the scans
// before it that hold one of its components, to bring their coefficients
// to the bits it refines (written empty), then the scan itself. The
// interleaved DC scan holds every component, so it always leads.
std::vector<jpeg_scan_info> LeadingUpTo(std::span<const jpeg_scan_info> script, std::size_t k) {
    const jpeg_scan_info& scan = script[k];
    const auto shares = [&scan](const jpeg_scan_info& earlier) {
        for (int i = 0; i < earlier.comps_in_scan; ++i) {
            for (int j = 0; j < scan.comps_in_scan; ++j) {
                if (earlier.component_index[i] == scan.component_index[j]) {
                    return true;
                }
            }
        }
        return false;
    };
    std::vector<jpeg_scan_info> leading;
    for (std::size_t i = 0; i < k; ++i) {
        if (shares(script[i])) {
            leading.push_back(script[i]);
        }
    }
    leading.push_back(scan);
    return leading;
}

// One scan after the first, written into memory by a compressor of its own.
struct ScanInMemory {
    Encoder encoder;
    std::vector<jpeg_scan_info> script;
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    bool done = false;

    ScanInMemory() = default;
    ScanInMemory(const ScanInMemory&) = delete;
    ScanInMemory& operator=(const ScanInMemory&) = delete;
    ~ScanInMemory() { std::free(buffer); }

    void Write(const jpeg_compress_struct& enc, CoefficientPlanes& coefficients,
               const ScanStatistics& counts) {
        jpeg_compress_struct& own = encoder.info;
        done = encoder.created && Guard(encoder.errors, [&] {
                   jpeg_mem_dest(&own, &buffer, &bytes);
                   own.image_width = enc.image_width;
                   own.image_height = enc.image_height;
                   own.input_components = enc.input_components;
                   own.in_color_space = enc.in_color_space;
                   jpeg_set_defaults(&own);
                   for (int c = 0; c < enc.num_components; ++c) {
                       own.comp_info[c].h_samp_factor = enc.comp_info[c].h_samp_factor;
                       own.comp_info[c].v_samp_factor = enc.comp_info[c].v_samp_factor;
                   }
                   own.scan_info = script.data();
                   own.num_scans = int(script.size());
                   jpeg_write_coefficients(&own, coefficients.arrays());
                   UseCountedTables(own, counts, int(script.size()) - 1);
                   jpeg_finish_compress(&own);
               });
    }
};

}  // namespace

std::string WriteProgressive(Encoder& encoder, CoefficientPlanes& coefficients,
                             const std::vector<unsigned char>& exif,
                             const std::vector<unsigned char>& icc, std::FILE* file) {
    jpeg_compress_struct& enc = encoder.info;
    const std::span<const jpeg_scan_info> script(enc.scan_info, std::size_t(enc.num_scans));
    const ScanStatistics& counts = *coefficients.CountsOf(enc.scan_info);
    std::vector<std::unique_ptr<ScanInMemory>> later;
    std::vector<std::thread> writing;
    for (std::size_t k = 1; k < script.size(); ++k) {
        later.push_back(std::make_unique<ScanInMemory>());
        ScanInMemory& scan = *later.back();
        scan.script = LeadingUpTo(script, k);
        writing.emplace_back(
            [&enc, &coefficients, &counts, &scan] { scan.Write(enc, coefficients, counts); });
    }
    const bool firstDone = Guard(encoder.errors, [&] {
        enc.scan_info = script.data();
        enc.num_scans = 1;
        jpeg_write_coefficients(&enc, coefficients.arrays());
        UseCountedTables(enc, counts);
        WriteDetails(enc, exif);
        if (!icc.empty()) {
            jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
        }
        jpeg_finish_compress(&enc);
    });
    for (std::thread& thread : writing) {
        thread.join();
    }
    if (!firstDone) {
        return encoder.Error();
    }
    std::string scans;
    for (const std::unique_ptr<ScanInMemory>& scan : later) {
        if (!scan->done) {
            return scan->encoder.Error();
        }
        const std::string bytes = LastScan(scan->buffer, scan->bytes);
        if (bytes.empty()) {
            return "a scan could not be found";
        }
        scans += bytes;
    }
    // The first compressor's file ends with its end marker: the other scans
    // go in before it.
    static constexpr unsigned char kEndOfImage[] = {0xFF, 0xD9};
    if (std::fseek(file, -2, SEEK_END) != 0 ||
        std::fwrite(scans.data(), 1, scans.size(), file) != scans.size() ||
        std::fwrite(kEndOfImage, 1, 2, file) != 2 || std::fflush(file) != 0) {
        return "write failed";
    }
    return std::string();
}

}  // namespace pixcinch::jpeg
