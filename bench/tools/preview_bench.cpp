// The window's side of a preview and of a Compare window's view session, as
// the program runs them: the POSIX runner starts the locked-down editor and
// the core's picture viewer reads and checks its pixels; the background runs
// each piece on a thread of its own and answers here, as an event loop would.
//
//   preview_bench preview EDITOR PICTURE MAXW MAXH RUNS
//       milliseconds from the start to checked pixels: median and worst
//   preview_bench session EDITOR ORIGINAL RESULT [NEXT]
//       opens a session, sets the result, then pans and zooms a 1920x1080
//       view over both pictures: the open, the result and each view timed;
//       then, as a slider move brings a new prediction, the result NEXT set
//       and its fitted view shown, timed together
//   preview_bench thumbnails EDITOR SIDE PICTURE...
//       the Shrink Several window's row thumbnails of every PICTURE, all rows
//       in view, SIDE x SIDE each, as the window's own RowThumbnails asks
//       for them (so as many editors at once as it and the viewer allow):
//       milliseconds from the first request to the last checked thumbnail

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/editor_protocol/editor_picture_viewer.h"
#include "core/windows/several/row_thumbnails.h"
#include "platform/posix/editor_process.h"

using namespace pixcinch;
using pixcinch::editor_protocol::EditorPictureViewer;
using Clock = std::chrono::steady_clock;

namespace {

// Work on threads, answers queued for the calling thread's loop.
class LoopBackground final : public Background {
public:
    std::unique_ptr<BackgroundTask> Run(std::function<void()> work,
                                        std::function<void()> done) override {
        auto wanted = std::make_shared<bool>(true);
        std::thread([this, work = std::move(work), done = std::move(done), wanted] {
            work();
            std::lock_guard lock(m_mutex);
            m_answers.push_back([done, wanted] {
                if (*wanted)
                    done();
            });
            m_changed.notify_all();
        }).detach();
        return std::make_unique<Task>(wanted);
    }
    // Runs queued answers until `until` holds; false when none came by `deadline`.
    bool Loop(const std::function<bool()>& until,
              Clock::time_point deadline = Clock::time_point::max()) {
        while (!until()) {
            std::function<void()> answer;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_until(lock, deadline, [this] { return !m_answers.empty(); }))
                    return false;
                answer = std::move(m_answers.front());
                m_answers.pop_front();
            }
            answer();
        }
        return true;
    }

private:
    class Task final : public BackgroundTask {
    public:
        explicit Task(std::shared_ptr<bool> wanted) : m_wanted(std::move(wanted)) {}
        ~Task() override { *m_wanted = false; }

    private:
        std::shared_ptr<bool> m_wanted;
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_answers;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%s %.1f %.1f\n", what, times[times.size() / 2], times.back());
}

int Preview(EditorPictureViewer& viewer, LoopBackground& loop, const std::string& picture,
            int maxWidth, int maxHeight, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        bool done = false, ok = false;
        const auto start = Clock::now();
        const auto job = viewer.StartPreview(
            picture, maxWidth, maxHeight, [&](const Result<RgbPicture>& pixels) {
                done = true;
                ok = bool(pixels);
                if (!pixels)
                    std::fprintf(stderr, "%s\n", pixels.reason().c_str());
            });
        loop.Loop([&] { return done; });
        if (!ok)
            return 1;
        times.push_back(Ms(Clock::now() - start));
    }
    Report("preview", times);
    return 0;
}

int Session(EditorPictureViewer& viewer, LoopBackground& loop, const std::string& original,
            const std::string& result, const std::string& next) {
    bool ready = false;
    ComparedSizes sizes;
    auto start = Clock::now();
    const auto session = viewer.StartViewSession(original, [&](const Result<ComparedSizes>& s) {
        ready = true;
        if (s)
            sizes = *s;
    });
    loop.Loop([&] { return ready; });
    std::printf("open %.1f\n", Ms(Clock::now() - start));
    bool set = false;
    start = Clock::now();
    session->SetResult(result, [&](const Result<ComparedSizes>& s) {
        set = true;
        if (s)
            sizes = *s;
        else
            std::fprintf(stderr, "%s\n", s.reason().c_str());
    });
    loop.Loop([&] { return set; });
    std::printf("result %.1f\n", Ms(Clock::now() - start));
    if (sizes.resultWidth == 0)
        return 1;
    // A view 1920 x 1080: the whole picture fitted, then at 1:1 and at 2:1,
    // panned across, on each picture in turn, as a Compare window asks.
    std::vector<ViewRegion> regions;
    for (int i = 0; i < 30; ++i) {
        const bool original = i % 2 == 0;
        const int w = original ? sizes.originalWidth : sizes.resultWidth;
        const int h = original ? sizes.originalHeight : sizes.resultHeight;
        const int zoom = (i / 2) % 3;  // 0: fitted, 1: 1:1, 2: 2:1
        ViewRegion region;
        region.picture = original ? ComparedPicture::Original : ComparedPicture::Result;
        if (zoom == 0) {
            region.width = w, region.height = h;
            const double scale = std::min(1920.0 / w, 1080.0 / h);
            region.outWidth = int(w * scale), region.outHeight = int(h * scale);
        } else {
            region.width = std::min(w, 1920 / zoom), region.height = std::min(h, 1080 / zoom);
            region.outWidth = region.width * zoom, region.outHeight = region.height * zoom;
            region.x = (w - region.width) * (i % 7) / 6;
            region.y = (h - region.height) * (i % 5) / 4;
        }
        regions.push_back(region);
    }
    std::vector<double> times;
    for (const ViewRegion& region : regions) {
        bool done = false, ok = false;
        start = Clock::now();
        session->Request(region, [&](const Result<RgbPicture>& pixels) {
            done = true;
            ok = bool(pixels);
            if (!pixels)
                std::fprintf(stderr, "%s\n", pixels.reason().c_str());
        });
        loop.Loop([&] { return done; });
        if (!ok)
            return 1;
        times.push_back(Ms(Clock::now() - start));
    }
    Report("view", times);
    if (next.empty())
        return 0;
    std::vector<double> follows;
    for (int r = 0; r < 7; ++r) {
        bool shown = false;
        start = Clock::now();
        session->SetResult(next, [&](const Result<ComparedSizes>& s) {
            if (!s)
                return;
            ViewRegion region;
            region.picture = ComparedPicture::Result;
            region.width = s->resultWidth, region.height = s->resultHeight;
            const double scale = std::min(1920.0 / region.width, 1080.0 / region.height);
            region.outWidth = std::max(1, int(region.width * scale));
            region.outHeight = std::max(1, int(region.height * scale));
            session->Request(region, [&](const Result<RgbPicture>&) { shown = true; });
        });
        loop.Loop([&] { return shown; });
        follows.push_back(Ms(Clock::now() - start));
    }
    Report("follow", follows);
    return 0;
}

// A thumbnail fits its room with its longer side filling it, or is smaller
// than the room only when the picture is.
bool Fits(const RgbPicture& picture, int side) {
    return picture.width >= 1 && picture.height >= 1 && picture.width <= side &&
           picture.height <= side && std::max(picture.width, picture.height) == side &&
           picture.rgb.size() == std::size_t(picture.width) * std::size_t(picture.height) * 3;
}

int Thumbnails(EditorPictureViewer& viewer, LoopBackground& loop, int side,
               const std::vector<std::string>& pictures) {
    std::vector<RowThumbnails::Wanted> rows;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        rows.push_back({int(i) + 1, pictures[i]});
    int answered = 0, bad = 0;
    std::unique_ptr<RowThumbnails> thumbnails;
    const auto start = Clock::now();
    thumbnails = std::make_unique<RowThumbnails>(viewer, [&](int id) {
        ++answered;
        const auto picture = thumbnails->Of(id);
        if (!picture || !Fits(*picture, side)) {
            ++bad;
            std::fprintf(stderr, "row %d: no thumbnail of %d x %d\n", id, side, side);
        }
    });
    thumbnails->Want(rows, {side, side});
    // A row never answered would leave the window without its thumbnail.
    if (!loop.Loop([&] { return answered == int(rows.size()); },
                   start + std::chrono::seconds(60))) {
        std::fprintf(stderr, "only %d of %zu thumbnails came\n", answered, rows.size());
        return 1;
    }
    std::printf("thumbnails %.1f %d\n", Ms(Clock::now() - start), bad);
    return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 4)
        return 2;
    posix::PosixEditorRunner runner({args[1]});
    LoopBackground loop;
    editor_protocol::EditorPictureViewer viewer(runner, loop, "/");
    if (args[0] == "preview" && args.size() == 6)
        return Preview(viewer, loop, args[2], std::atoi(args[3].c_str()),
                       std::atoi(args[4].c_str()), std::atoi(args[5].c_str()));
    if (args[0] == "thumbnails")
        return Thumbnails(viewer, loop, std::atoi(args[2].c_str()),
                          std::vector<std::string>(args.begin() + 3, args.end()));
    if (args[0] == "session" && (args.size() == 4 || args.size() == 5))
        return Session(viewer, loop, args[2], args[3], args.size() == 5 ? args[4] : "");
    return 2;
}
