// The scans of the new picture: choosing their coding, and writing them.

#include "core/jpeg/scan_writer.h"

#include <cstdlib>
#include <iterator>
#include <span>
#include <thread>

#include "core/jpeg/colour_scripts.h"
#include "core/jpeg/scan_statistics.h"

namespace pixcinch::jpeg {
namespace {

// The bytes of a JPEG stream's last scan: the tables before its SOS marker,
// the marker and its entropy-coded data, up to the end marker. Empty when
// the stream is not as libjpeg writes it.
std::string LastScan(const unsigned char* data, std::size_t size) {
    // The scan starts past the two-byte start-of-image marker. Because tablesStart is therefore at
    // least 2, a lastStart of 0 can stand for "no scan met yet".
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
        // The first segment after a scan's data opens the run that belongs to the next scan, so
        // the tables between the two are kept with the later one.
        if (!inTables) {
            tablesStart = position;
            inTables = true;
        }
        // The big-endian length counts its own two bytes but not the marker, hence the added 2:
        // length bytes 0x00 0x0C move on by 14.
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
    // Reached when the data runs out, or no marker stands where one is due, before the end marker;
    // the caller takes the empty string as a failure.
    return std::string();
}

}  // namespace

// Returns the counted bytes of the coding it leaves set in enc, or 0 with enc untouched when there
// are no counts. Scripts compete on size first, and the smallest must then beat sequential coding
// by a margin.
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
        // Counts are looked up by the address of the script's first entry; a script without any
        // gets -1 and drops out below.
        const ScanStatistics* counts = coefficients.CountsOf(script.data());
        const std::int64_t bytes = counts != nullptr ? counts->Bytes(enc) : -1;
        if (bytes >= 0 && bytes < bestBytes) {
            best = script;
            bestBytes = bytes;
        }
    }
    // Were kProgressiveSaving 0.25, a sequential size of 1000 bytes would give way only to a
    // script of 750 or fewer.
    if (!best.empty() &&
        double(bestBytes) <= double(sequentialBytes) * (1.0 - kProgressiveSaving)) {
        // enc keeps this pointer, not a copy, so the script's array has to outlive the writing.
        enc.scan_info = best.data();
        enc.num_scans = int(best.size());
        return bestBytes;
    }
    enc.scan_info = nullptr;
    enc.num_scans = 0;
    // With optimisation off libjpeg codes with the tables installed next instead of gathering its
    // own statistics.
    enc.optimize_coding = FALSE;
    sequential->Install(enc, 0);
    return sequentialBytes;
}

bool WrittenInTwo(const jpeg_scan_info* script) {
    return ColourScriptOf(script) != nullptr;
}

// Two encoders code the same coefficients at once: this thread writes the script's first part to
// the file, the other writes a stream to memory of which only the last scan is appended. Returns
// an empty string on success, else the error text. enc.scan_info must be a script for which
// WrittenInTwo holds and counts exist, as both lookups are dereferenced directly.
std::string WriteProgressive(Encoder& encoder, CoefficientPlanes& coefficients,
                             const std::vector<unsigned char>& icc, std::FILE* file) {
    jpeg_compress_struct& enc = encoder.info;
    // Both lookups go by enc.scan_info, so they have to precede its replacement by the first
    // part's script.
    const ColourScript& split = *ColourScriptOf(enc.scan_info);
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
                         // Sampling factors follow jpeg_set_defaults, which would overwrite them.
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
        // The profile has to go in after jpeg_write_coefficients has opened the stream and before
        // jpeg_finish_compress writes the scans.
        if (!icc.empty()) {
            jpeg_write_icc_profile(&enc, icc.data(), unsigned(icc.size()));
        }
        jpeg_finish_compress(&enc);
    });
    // secondDone, buffer and bytes belong to the other thread until this join, which is reached
    // even when the first part failed.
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
    // The last scan overwrites the first part's end marker, and a new one closes the file: a first
    // part of 1000 bytes and a scan of 300 put the scan at offset 998 and end at 1300. The flush
    // brings out a failure of buffered writes here.
    if (std::fseek(file, -2, SEEK_END) != 0 ||
        std::fwrite(last.data(), 1, last.size(), file) != last.size() ||
        std::fwrite(kEndOfImage, 1, 2, file) != 2 || std::fflush(file) != 0) {
        return "write failed";
    }
    return std::string();
}

}  // namespace pixcinch::jpeg
