#pragma once

// Writing the scans: sequential or progressive, as the counts say, and the
// progressive scans each through a compressor of its own, all at once.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/codec/encode/coefficient_planes.h"
#include "core/codec/input/libjpeg_session.h"

namespace pixcinch::jpeg {

// Progressive scans make most photographs 1.5-4 % smaller, but a picture
// that is fine detail all over (the zone plate) hardly smaller or even
// larger, and they cost a pass over the coefficients a scan, nine scans,
// after the last coefficient is known. Of the codings counted (the script
// as set, beside a colour script every other one, and one sequential scan)
// the counts give exact sizes; the smallest progressive one is set in `enc`
// where it saves at least kProgressiveSaving, otherwise the sequential one,
// with its tables taken from the counts. Returns the chosen coding's counted
// size (0 without counts), which the file can only exceed: it adds headers
// and stuffed bytes.
std::int64_t ChooseCoding(jpeg_compress_struct& enc, const CoefficientPlanes& coefficients);
// A progressive file is dearer for whoever opens it: a viewer decodes it
// in several passes and holds the whole picture's coefficients meanwhile
// (djpeg on the zone plate at 95 %: 0.08 s and 22.5 MB, against 0.03 s and
// 2.1 MB sequential), and writing it takes 0.05 s there instead of 0.02.
// So it must save one byte in 200. On the benchmark pictures, fine detail
// all over saves 0.1-0.4 % progressive, photographs 0.5-7 % from 15 % up;
// a picture on the wrong side of the line loses about that 0.5 % (a
// 9 KB file 0.6 %: the counts leave its few headers out).
inline constexpr double kProgressiveSaving = 0.005;
// Whether WriteProgressive writes this script.
bool WrittenScanByScan(const jpeg_scan_info* script);
// The headers the counts leave out: start and end, JFIF, quantisation
// tables and frame.
inline constexpr std::int64_t kHeaderBytes = 200;

// Writes the progressive picture with its colour script (kColourScripts),
// every scan through a compressor of its own, all at once: libjpeg writes
// one scan after another on one thread, and the dearest scan, the luma's
// last refinement, is a third of the work (the 5312 photo at 95 %: 32 of
// 96 ms). The first scan goes through `encoder`'s into `file`; each other
// compressor's script leads up to its scan with the scans before it that
// hold its components, written empty, and its scan goes in before the
// first one's end marker, in the script's order. An empty text when done.
std::string WriteProgressive(Encoder& encoder, CoefficientPlanes& coefficients,
                             const std::vector<unsigned char>& exif,
                             const std::vector<unsigned char>& icc, std::FILE* file);

}  // namespace pixcinch::jpeg
