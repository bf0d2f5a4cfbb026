// Turning a picture upright in tiles, in memory or in a temporary file.

#include "core/codec/shrink/oriented_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/platform/native_files.h"

namespace pixcinch::jpeg {

// Tile counts round up and edge tiles take full size, so every tile starts at its index times
// `tileBytes_`. A 100x70 picture with 3 channels has 2x2 tiles of 12288 bytes, and those 49152
// bytes are what the budget is compared with.
OrientedBuffer::OrientedBuffer(int width, int height, int channels, Orientation orientation,
                               std::size_t memoryBudget)
    : width_(width),
      height_(height),
      channels_(channels),
      orientation_(orientation),
      swap_(SwapsAxes(orientation)),
      tilesX_((width + kTile - 1) / kTile),
      tilesY_((height + kTile - 1) / kTile),
      tileBytes_(std::size_t(kTile) * kTile * channels) {
    const std::size_t total = std::size_t(tilesX_) * tilesY_ * tileBytes_;
    if (total <= memoryBudget) {
        memory_.resize(total);
    } else {
        // Nothing is left behind, even if the process is killed mid-way.
        Result<native::FilePtr> scratch = native::ScratchFile();
        if (scratch) {
            file_ = scratch.value().release();
        } else {
            error_ = "cannot create a temporary file: " + scratch.reason();
        }
        tileScratch_.resize(tileBytes_);
    }
    band_.resize(std::size_t(width) * channels * kTile);
}

OrientedBuffer::~OrientedBuffer() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// Fixes the storage order for writing and reading alike. With 2 tiles across and 3 down, tile (1,
// 0) is number 3 when the axes swap and number 1 when they do not.
std::size_t OrientedBuffer::TileIndex(int tx, int ty) const {
    // Column-major when the axes swap: an upright band is then a run of
    // consecutive tiles.
    return swap_ ? std::size_t(tx) * tilesY_ + ty : std::size_t(ty) * tilesX_ + tx;
}

bool OrientedBuffer::PushRow(const std::uint8_t* row) {
    const std::size_t rowBytes = std::size_t(width_) * channels_;
    std::memcpy(band_.data() + std::size_t(bandRows_) * rowBytes, row, rowBytes);
    ++bandRows_;
    ++rowsIn_;
    // The last band may be short: with 70 rows, bands are cut after row 64 and after row 70.
    // Upright rows can be read only after that last cut.
    if (bandRows_ == kTile || rowsIn_ == height_) {
        return FlushBand();
    }
    return true;
}

bool OrientedBuffer::FlushBand() {
    const int ty = (rowsIn_ - 1) / kTile;
    const std::size_t rowBytes = std::size_t(width_) * channels_;
    const std::size_t tileRowBytes = std::size_t(kTile) * channels_;
    for (int tx = 0; tx < tilesX_; ++tx) {
        const std::size_t index = TileIndex(tx, ty);
        std::uint8_t* tile =
            file_ != nullptr ? tileScratch_.data() : memory_.data() + index * tileBytes_;
        // At width 100 the second tile has only 100 - 64 = 36 columns to fill. Whatever else the
        // tile holds is never read, because Map stays inside the picture for every upright pixel.
        const int columns = std::min(kTile, width_ - tx * kTile);
        for (int r = 0; r < bandRows_; ++r) {
            std::memcpy(tile + std::size_t(r) * tileRowBytes,
                        band_.data() + std::size_t(r) * rowBytes + std::size_t(tx) * tileRowBytes,
                        std::size_t(columns) * channels_);
        }
        if (file_ == nullptr) {
            continue;
        }
        if (const Status written =
                native::WriteAt(file_, tile, tileBytes_, std::int64_t(index * tileBytes_));
            !written) {
            error_ = "cannot write the temporary file: " + written.reason();
            return false;
        }
    }
    bandRows_ = 0;
    return true;
}

// Goes from an upright pixel to the stored one it comes from, not the other way. A stored 100x70
// picture under Rotate90 is 70x100 upright, and its pixel (0, 0) comes from stored (0, 69), the
// bottom left corner.
void OrientedBuffer::Map(int x, int y, int& sx, int& sy) const {
    const int w = width_ - 1;
    const int h = height_ - 1;
    switch (orientation_) {
        case Orientation::Normal:
            sx = x;
            sy = y;
            break;
        case Orientation::FlipHorizontal:
            sx = w - x;
            sy = y;
            break;
        case Orientation::Rotate180:
            sx = w - x;
            sy = h - y;
            break;
        case Orientation::FlipVertical:
            sx = x;
            sy = h - y;
            break;
        case Orientation::Transpose:
            sx = y;
            sy = x;
            break;
        case Orientation::Rotate90:
            sx = y;
            sy = h - x;
            break;
        case Orientation::Transverse:
            sx = w - y;
            sy = h - x;
            break;
        case Orientation::Rotate270:
            sx = w - y;
            sy = x;
            break;
    }
}

bool OrientedBuffer::LoadBandTiles(int uprightTop) {
    const int bottom = std::min(uprightTop + kTile, uprightHeight()) - 1;
    int ax, ay, bx, by;
    // Two opposite corners are enough to bound the band, but they can come out in either order,
    // hence the min and max below. Under Rotate180 at height 70, upright rows 0 to 63 are stored
    // rows 69 to 6, which touch tile rows 1 and 0.
    Map(0, uprightTop, ax, ay);
    Map(uprightWidth() - 1, bottom, bx, by);
    const int tx0 = std::min(ax, bx) >> kTileShift, tx1 = std::max(ax, bx) >> kTileShift;
    const int ty0 = std::min(ay, by) >> kTileShift, ty1 = std::max(ay, by) >> kTileShift;
    cacheTx0_ = tx0;
    cacheTy0_ = ty0;
    cacheTilesX_ = tx1 - tx0 + 1;
    const std::size_t count = std::size_t(cacheTilesX_) * (ty1 - ty0 + 1);
    cacheTiles_.assign(count, nullptr);
    if (file_ != nullptr) {
        // Sized before the loop takes pointers into it, since a later resize could move the bytes
        // and leave `cacheTiles_` dangling.
        cacheBytes_.resize(count * tileBytes_);
    }
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            // Slots run row by row over the loaded rectangle whatever order TileIndex uses, and
            // ReadUprightRow finds its tiles by the same formula.
            const std::size_t slot = std::size_t(ty - ty0) * cacheTilesX_ + (tx - tx0);
            const std::size_t index = TileIndex(tx, ty);
            if (file_ == nullptr) {
                cacheTiles_[slot] = memory_.data() + index * tileBytes_;
                continue;
            }
            std::uint8_t* dst = cacheBytes_.data() + slot * tileBytes_;
            if (const Status read =
                    native::ReadAt(file_, dst, tileBytes_, std::int64_t(index * tileBytes_));
                !read) {
                error_ = "cannot read the temporary file: " + read.reason();
                return false;
            }
            cacheTiles_[slot] = dst;
        }
    }
    return true;
}

bool OrientedBuffer::ReadUprightRow(std::uint8_t* out) {
    const int y = rowsOut_;
    // Tiles are loaded once per 64 upright rows and serve the rows that follow, so rows must be
    // taken in order, and no more than uprightHeight() of them.
    if (y % kTile == 0 && !LoadBandTiles(y)) {
        return false;
    }
    // Along an upright row the stored position moves by a fixed step.
    int sx0, sy0, sx1, sy1;
    Map(0, y, sx0, sy0);
    // In a picture one pixel wide upright both points are the same and the step is zero, which
    // does no harm as the loop then runs once.
    Map(uprightWidth() > 1 ? 1 : 0, y, sx1, sy1);
    const int dx = sx1 - sx0;
    const int dy = sy1 - sy0;
    const int c = channels_;
    int sx = sx0, sy = sy0;
    for (int x = 0; x < uprightWidth(); ++x, sx += dx, sy += dy) {
        // The shift picks the tile and the mask the place inside it: stored column 99 is tile
        // column 99 >> 6 = 1, at 99 & 63 = 35. Rows within a tile are always 64 pixels apart, even
        // in a partly filled edge tile.
        const std::size_t slot = std::size_t((sy >> kTileShift) - cacheTy0_) * cacheTilesX_ +
                                 ((sx >> kTileShift) - cacheTx0_);
        const std::uint8_t* p =
            cacheTiles_[slot] +
            (std::size_t(sy & (kTile - 1)) * kTile + (sx & (kTile - 1))) * std::size_t(c);
        std::memcpy(out + std::size_t(x) * c, p, std::size_t(c));
    }
    ++rowsOut_;
    return true;
}

}  // namespace pixcinch::jpeg
