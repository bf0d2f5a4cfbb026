#pragma once

// A picture viewer that shows nothing: it starts no editor and never calls
// back, so a window built over it keeps its numbers and shows no pixels. Used
// where the system has no editor-backed viewer yet.

#include "core/platform/picture_pixels.h"

namespace pixcinch {

class NoPictureViewer final : public PictureViewer {
public:
    std::unique_ptr<PixelJob> StartPreview(
        const std::string&, int, int, std::function<void(const Result<RgbPicture>&)>) override {
        return std::make_unique<PixelJob>();
    }
    std::unique_ptr<ViewSession> StartViewSession(
        const std::string&, std::function<void(const Result<ComparedSizes>&)>) override {
        return std::make_unique<Nothing>();
    }

private:
    class Nothing final : public ViewSession {
    public:
        void SetResult(const std::string&,
                       std::function<void(const Result<ComparedSizes>&)>) override {}
        void Request(const ViewRegion&, std::function<void(const Result<RgbPicture>&)>) override {}
    };
};

}  // namespace pixcinch
