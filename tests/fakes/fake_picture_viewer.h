#pragma once

// A picture viewer the test answers by hand: every preview asked for and
// every region a view session asked for is kept, with its handler, until the
// test calls it; a job or session that was dropped is marked so.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/picture_pixels.h"

namespace pixcinch::fakes {

class FakePictureViewer final : public PictureViewer {
public:
    struct Preview {
        std::string picture;
        int maxWidth = 0;
        int maxHeight = 0;
        std::function<void(const Result<RgbPicture>&)> done;
        bool cancelled = false;
    };
    struct Region {
        ViewRegion region;
        std::function<void(const Result<RgbPicture>&)> done;
    };
    struct Session {
        std::string original;
        std::function<void(const Result<ComparedSizes>&)> ready;
        std::vector<std::string> results;  // each SetResult, in order
        std::function<void(const Result<ComparedSizes>&)> resultDone;
        std::vector<Region> regions;
        bool ended = false;
    };

    std::vector<std::shared_ptr<Preview>> previews;
    std::vector<std::shared_ptr<Session>> sessions;

    std::unique_ptr<PixelJob> StartPreview(
        const std::string& picture, int maxWidth, int maxHeight,
        std::function<void(const Result<RgbPicture>&)> done) override {
        auto preview = std::make_shared<Preview>();
        preview->picture = picture;
        preview->maxWidth = maxWidth;
        preview->maxHeight = maxHeight;
        preview->done = std::move(done);
        previews.push_back(preview);
        return std::make_unique<Job>(preview);
    }

    std::unique_ptr<ViewSession> StartViewSession(
        const std::string& original,
        std::function<void(const Result<ComparedSizes>&)> ready) override {
        auto session = std::make_shared<Session>();
        session->original = original;
        session->ready = std::move(ready);
        sessions.push_back(session);
        return std::make_unique<FakeSession>(session);
    }

    // A grey picture of the given size, as a finished preview would hold.
    static RgbPicture Grey(int width, int height) {
        return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3, 128)};
    }

private:
    class Job final : public PixelJob {
    public:
        explicit Job(std::shared_ptr<Preview> p) : m_preview(std::move(p)) {}
        ~Job() override { m_preview->cancelled = true; }

    private:
        std::shared_ptr<Preview> m_preview;
    };

    class FakeSession final : public ViewSession {
    public:
        explicit FakeSession(std::shared_ptr<Session> s) : m_session(std::move(s)) {}
        ~FakeSession() override { m_session->ended = true; }
        void SetResult(const std::string& resultFile,
                       std::function<void(const Result<ComparedSizes>&)> done) override {
            m_session->results.push_back(resultFile);
            m_session->resultDone = std::move(done);
        }
        void Request(const ViewRegion& region,
                     std::function<void(const Result<RgbPicture>&)> done) override {
            m_session->regions.push_back({region, std::move(done)});
        }

    private:
        std::shared_ptr<Session> m_session;
    };
};

}  // namespace pixcinch::fakes
