// Decoding a picture for the window to see, and scaling it to the size asked.

#include "editor/pixels.h"

#include <algorithm>
#include <utility>

#include "core/codec/colour.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/pixel_answer.h"
#include "core/jpeg/jpeg_pixels.h"
#include "editor/measure.h"
#include "editor/picture_files.h"

namespace pixcinch::editor {

using jpeg::DecodedPicture;

// DecodeOtherFormat goes first; when it returns true, its picture is handed back with no look at
// ok(), so callers test that themselves. The fit size reaches only the JPEG decoder, so another
// format may come back larger than asked.
DecodedPicture DecodeUpright(const std::string& path, int fitWidth, int fitHeight) {
    DecodedPicture picture;
    if (DecodeOtherFormat(path, picture))
        return picture;
    picture = jpeg::DecodeJpegToSee(path, fitWidth, fitHeight);
    // A profile that cannot be used leaves the values as they are.
    if (picture.ok())
        (void)codec::ToSrgb(picture);
    return picture;
}

std::vector<std::uint8_t> ScaleRegion(const DecodedPicture& picture, int x, int y, int width,
                                      int height, int outWidth, int outHeight) {
    // Each output column's first and last-but-one source column.
    std::vector<int> columns(std::size_t(outWidth) + 1);
    // One entry more than there are columns: entry ox is where column ox starts and entry ox + 1
    // is where it ends. Ten source columns from x = 0 into four give 0, 2, 5, 7, 10, so the spans
    // are 2, 3, 2 and 3 wide with no gap or overlap. The product is taken in 64 bits.
    for (int ox = 0; ox <= outWidth; ++ox)
        columns[std::size_t(ox)] = x + int(std::int64_t(ox) * width / outWidth);
    std::vector<std::uint8_t> out(std::size_t(outWidth) * std::size_t(outHeight) * 3);
    std::vector<std::uint32_t> sums(std::size_t(outWidth) * 3);
    const std::size_t stride = std::size_t(picture.width) * 3;
    for (int oy = 0; oy < outHeight; ++oy) {
        const int top = y + int(std::int64_t(oy) * height / outHeight);
        // At least one source row, or an enlarged region would have empty spans and a division by
        // zero below. Two rows into four start at 0, 0, 1, 1, so each is used twice.
        const int bottom = std::max(top + 1, y + int(std::int64_t(oy + 1) * height / outHeight));
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = top; sy < bottom; ++sy) {
            const std::uint8_t* row = picture.rgb.data() + std::size_t(sy) * stride;
            for (int ox = 0; ox < outWidth; ++ox) {
                const int left = columns[std::size_t(ox)];
                const int right = std::max(left + 1, columns[std::size_t(ox) + 1]);
                std::uint32_t r = 0, g = 0, b = 0;
                for (const std::uint8_t* p = row + std::size_t(left) * 3;
                     p < row + std::size_t(right) * 3; p += 3)
                    r += p[0], g += p[1], b += p[2];
                std::uint32_t* sum = sums.data() + std::size_t(ox) * 3;
                sum[0] += r, sum[1] += g, sum[2] += b;
            }
        }
        std::uint8_t* target = out.data() + std::size_t(oy) * std::size_t(outWidth) * 3;
        for (int ox = 0; ox < outWidth; ++ox) {
            const int left = columns[std::size_t(ox)];
            // The same span as in the summing loop above; the two must change together or the mean
            // is wrong.
            const std::uint32_t count =
                std::uint32_t(std::max(left + 1, columns[std::size_t(ox) + 1]) - left) *
                std::uint32_t(bottom - top);
            // Adding half the count rounds to the nearest value instead of down: a sum of 7 over 2
            // pixels gives 4.
            for (int c = 0; c < 3; ++c)
                target[ox * 3 + c] =
                    std::uint8_t((sums[std::size_t(ox) * 3 + std::size_t(c)] + count / 2) / count);
        }
    }
    return out;
}

bool WritePixels(std::ostream& out, int width, int height, const std::vector<std::uint8_t>& rgb) {
    const std::string header = editor_protocol::PixelHeader(width, height);
    out.write(header.data(), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    // Flushed before the stream is tested, so that a failure to pass on buffered bytes shows in
    // the result.
    out.flush();
    return bool(out);
}

int AnswerPixels(std::ostream& out, const std::string& path, int maxWidth, int maxHeight) {
    const DecodedPicture picture = DecodeUpright(path, maxWidth, maxHeight);
    if (!picture.ok()) {
        out << "error: " << AnswerText(picture.detail, editor_protocol::kMaxReasonBytes)
            << std::endl;
        return 1;
    }
    // Fitted from the size that was decoded, which may still be larger than the limits.
    const jpeg::FittedSize fitted =
        jpeg::FitWithin(picture.width, picture.height, maxWidth, maxHeight);
    return WritePixels(out, fitted.width, fitted.height,
                       ScaleRegion(picture, 0, 0, picture.width, picture.height, fitted.width,
                                   fitted.height))
               ? 0
               : 1;
}

}  // namespace pixcinch::editor
