#pragma once

// Turning a picture upright needs it whole: the first upright row of a
// phone photo stored on its side is the stored picture's last column. This
// buffer takes the stored rows in order and hands out upright rows in order.
//
// It keeps the picture in 64x64 tiles, so that an upright band of 64 rows
// always comes from at most two tile columns (or rows) of the stored picture.
// Up to the memory budget the tiles live in memory; beyond it they go to an
// unnamed temporary file, laid out so that each band is one contiguous read.
// Either way only two bands' worth of pixels sit in memory at once in the
// file case, which is how a 300-megapixel photo on its side is still turned
// within the memory bound.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/input/exif.h"

namespace pixcinch::jpeg {

class OrientedBuffer {
public:
    // Width and height are the stored picture's. Files are used once the
    // tiles would need more than memoryBudget bytes.
    OrientedBuffer(int width, int height, int channels, Orientation orientation,
                   std::size_t memoryBudget);
    ~OrientedBuffer();
    OrientedBuffer(const OrientedBuffer&) = delete;
    OrientedBuffer& operator=(const OrientedBuffer&) = delete;

    // Empty when ready; otherwise why the temporary storage failed.
    const std::string& error() const { return error_; }

    int uprightWidth() const { return swap_ ? height_ : width_; }
    int uprightHeight() const { return swap_ ? width_ : height_; }
    bool usesFile() const { return file_ != nullptr; }

    // Stored rows, top to bottom. False on a storage error.
    bool PushRow(const std::uint8_t* row);
    // Upright rows, top to bottom, after every stored row was pushed.
    bool ReadUprightRow(std::uint8_t* out);

private:
    static constexpr int kTileShift = 6;
    static constexpr int kTile = 1 << kTileShift;

    std::size_t TileIndex(int tx, int ty) const;
    bool FlushBand();
    bool LoadBandTiles(int uprightTop);
    void Map(int x, int y, int& sx, int& sy) const;

    int width_, height_, channels_;
    Orientation orientation_;
    bool swap_;
    int tilesX_, tilesY_;
    std::size_t tileBytes_;
    std::string error_;

    std::vector<std::uint8_t> memory_;  // all tiles, when they fit the budget
    std::FILE* file_ = nullptr;         // all tiles otherwise

    std::vector<std::uint8_t> band_;  // stored rows waiting to be cut into tiles
    int bandRows_ = 0;
    int rowsIn_ = 0;

    // Reading: the tiles of the current upright band.
    int rowsOut_ = 0;
    int cacheTx0_ = 0, cacheTy0_ = 0, cacheTilesX_ = 0;
    std::vector<const std::uint8_t*> cacheTiles_;
    std::vector<std::uint8_t> cacheBytes_;
    std::vector<std::uint8_t> tileScratch_;
};

}  // namespace pixcinch::jpeg
