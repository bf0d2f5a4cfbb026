#pragma once

// Pixels of a picture as the window may show them: decoded, turned upright,
// converted to sRGB and scaled by the locked-down editor, then checked by the
// window before a byte of them is believed (core/editor_protocol/). The window
// never decodes a picture itself, so these are the only pixels it holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/status.h"

namespace pixcinch {

// Packed 8-bit RGB rows, top to bottom, each exactly width * 3 bytes, in a
// buffer the window made itself.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Work on pixels going on in the editor. Dropping it stops the work; its
// handler is then never called.
class PixelJob {
public:
    virtual ~PixelJob() = default;
};

// Which of a comparison's two pictures a view is of.
enum class ComparedPicture { Original, Result };

// What is on screen of one picture: a region in the picture's own upright
// pixels, and the size in device pixels it is shown at.
struct ViewRegion {
    ComparedPicture picture = ComparedPicture::Original;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int outWidth = 0;
    int outHeight = 0;
};

// Upright sizes of a comparison's pictures; a result's is 0 × 0 until one is set.
struct ComparedSizes {
    int originalWidth = 0;
    int originalHeight = 0;
    int resultWidth = 0;
    int resultHeight = 0;
};

// One editor that holds the original and the current result for as long as
// a Compare window is open, and answers only the regions asked for, so memory
// stays bounded whatever the picture's size.
class ViewSession {
public:
    virtual ~ViewSession() = default;
    // The result to compare with (the prediction's file, or a run's work
    // file); `done` gets both pictures' sizes, on the event thread.
    virtual void SetResult(const std::string& resultFile,
                           std::function<void(const Result<ComparedSizes>&)> done) = 0;
    // Asks for one region; `done` is called once, on the event thread. A newer
    // request of the same picture supersedes one not yet answered, whose
    // handler is then never called.
    virtual void Request(const ViewRegion& region,
                         std::function<void(const Result<RgbPicture>&)> done) = 0;
};

class PictureViewer {
public:
    virtual ~PictureViewer() = default;
    // A picture as seen, scaled to fit within maxWidth × maxHeight device
    // pixels (never enlarged); `done` is called once, on the event thread.
    virtual std::unique_ptr<PixelJob> StartPreview(
        const std::string& picture, int maxWidth, int maxHeight,
        std::function<void(const Result<RgbPicture>&)> done) = 0;
    // Starts an editor holding `original`; `ready` gets its sizes, on the
    // event thread. The session ends its editor when dropped.
    virtual std::unique_ptr<ViewSession> StartViewSession(
        const std::string& original, std::function<void(const Result<ComparedSizes>&)> ready) = 0;
};

}  // namespace pixcinch
