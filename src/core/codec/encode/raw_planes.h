#pragma once

// The shrink of a YCbCr or grey picture works on its planes as the JPEG
// stores them: libjpeg hands out the decoded planes without upsampling the
// colour or converting it to RGB, each plane is resampled on its own, and the
// encoder takes the planes without converting back or downsampling. That
// skips four full-size passes over the pixels (two colour conversions, one
// upsampling, one downsampling), and the colour planes, a quarter of the
// luma's size in 4:2:0, are resampled at their own size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace pixcinch::jpeg {

// A plane of the new picture as the encoder lays it out (what libjpeg
// computes in jpeg_start_compress, known here before it).
struct PlaneLayout {
    int width = 0, height = 0;                  // the samples the picture has
    int widthInBlocks = 0, heightInBlocks = 0;  // blocks that hold them
    int hSamp = 1, vSamp = 1;                   // blocks per MCU
};
// From the encoder's size and sampling factors (after jpeg_set_defaults).
std::vector<PlaneLayout> LayoutPlanes(const jpeg_compress_struct& encoder);

// The largest sampling factor of any component, across or down. The
// encoder's own max_h/v_samp_factor are set only when it starts.
int LargestSampling(const jpeg_compress_struct& encoder, bool across);

// Collects the rows of each plane of the new picture and hands them on an
// iMCU row at a time (16 luma rows in 4:2:0), padding the right edge and the
// last rows by repeating the last sample, as the encoder's blocks need.
// Planes may arrive out of step: rows wait here until every plane has
// enough of them.
class RawPlaneWriter {
public:
    // Takes each iMCU row: per plane, vSamp * 8 rows of whole MCUs' width.
    // libjpeg errors surface through its error manager (the caller guards
    // Push, which calls this).
    using Sink = std::function<void(JSAMPARRAY* planes)>;
    RawPlaneWriter(const jpeg_compress_struct& encoder, Sink sink);
    // A sink that writes raw data: after jpeg_start_compress with raw_data_in set.
    static Sink RawData(jpeg_compress_struct& encoder);

    int planes() const { return int(planes_.size()); }
    int width(int plane) const { return planes_[std::size_t(plane)].width; }
    int height(int plane) const { return planes_[std::size_t(plane)].height; }
    // True while the plane's part of the next iMCU row is incomplete.
    bool Wants(int plane) const;

    // Takes the plane's next row (width(plane) samples) and hands on every
    // iMCU row that is complete.
    void Push(int plane, const std::uint8_t* row);

private:
    struct Plane {
        int width = 0, height = 0;  // the samples the picture has
        int paddedWidth = 0;        // whole blocks of whole MCUs
        int rowsPerCall = 0;
        int rowsIn = 0;
        std::deque<std::vector<std::uint8_t>> waiting;
        std::vector<std::uint8_t> call;  // rowsPerCall padded rows
        std::vector<JSAMPROW> pointers;
    };

    bool Ready(const Plane& plane) const;
    void WriteReady();

    Sink sink_;
    int imcuRows_ = 0;  // in the picture
    int imcuRowsOut_ = 0;
    std::vector<Plane> planes_;
    std::vector<JSAMPARRAY> image_;
};

}  // namespace pixcinch::jpeg
