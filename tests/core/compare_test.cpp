// The Compare window's geometry (fit, 100% of the result at the display's
// scale, zoom steps, pans kept to the picture, the divider) and its
// presenter over a view session the test answers by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/windows/compare/compare_geometry.h"
#include "core/windows/compare/compare_presenter.h"
#include "fakes/fake_picture_viewer.h"
#include "fakes/journal.h"

using namespace pixcinch;
using pixcinch::fakes::FakePictureViewer;

namespace {

std::string Text(const ViewRegion& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + " -> " + std::to_string(r.outWidth) + "x" +
           std::to_string(r.outHeight);
}

std::string Text(const DeviceRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

CompareGeometry Laid(PixelSize original, PixelSize result, double width, double height,
                     double scale = 1) {
    CompareGeometry geometry;
    geometry.SetView(width, height, scale);
    geometry.SetPictures(original, result);
    return geometry;
}

}  // namespace

// --- Geometry ----------------------------------------------------------------------------

TEST(CompareGeometry, FitShowsTheWholePictureCentredAndNeverEnlarged) {
    const struct {
        const char* name;
        PixelSize original, result;
        double width, height, scale;
        int zoomPercent;
        const char* screen;
    } cases[] = {
        {"wide view", {4000, 3000}, {2000, 1500}, 1000, 600, 1, 40, "100,0 800x600"},
        {"tall view", {4000, 3000}, {2000, 1500}, 500, 1000, 1, 25, "0,313 500x375"},
        {"same at scale 2", {4000, 3000}, {2000, 1500}, 500, 300, 2, 40, "100,0 800x600"},
        {"small result", {800, 600}, {400, 300}, 1000, 600, 1, 100, "300,150 400x300"},
        {"no result yet: the original", {4000, 3000}, {0, 0}, 1000, 750, 1, 25, "0,0 1000x750"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CompareGeometry geometry = Laid(c.original, c.result, c.width, c.height, c.scale);
        EXPECT_TRUE(geometry.fitted());
        EXPECT_EQ(geometry.zoomPercent(), c.zoomPercent);
        EXPECT_EQ(Text(geometry.screen()), c.screen);
        EXPECT_FALSE(geometry.pannable());
    }
}

// One result pixel to one device pixel whatever the display's scale; the
// original is asked at the same on-screen size, so its pixels are scaled.
TEST(CompareGeometry, ActualSizeIsOneResultPixelToOneDevicePixel) {
    const struct {
        double scale;
        const char* result;
        const char* original;
    } cases[] = {
        {1.0, "1600,1200 800x600 -> 800x600", "3200,2400 1600x1200 -> 800x600"},
        {1.5, "1400,1050 1200x900 -> 1200x900", "2800,2100 2400x1800 -> 1200x900"},
        {2.0, "1200,900 1600x1200 -> 1600x1200", "2400,1800 3200x2400 -> 1600x1200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        CompareGeometry geometry = Laid({8000, 6000}, {4000, 3000}, 800, 600, c.scale);
        geometry.ActualSize();
        EXPECT_EQ(geometry.zoomPercent(), 100);
        EXPECT_EQ(Text(geometry.RegionFor(ComparedPicture::Result)), c.result);
        EXPECT_EQ(Text(geometry.RegionFor(ComparedPicture::Original)), c.original);
    }
}

TEST(CompareGeometry, ZoomStepsGoThroughTheStepsAndNeverBelowFit) {
    CompareGeometry geometry = Laid({4000, 3000}, {2000, 1500}, 1000, 600);  // fit: 40%
    std::string steps;
    for (int i = 0; i < 6; ++i) {
        geometry.ZoomIn();
        steps += std::to_string(geometry.zoomPercent()) + " ";
    }
    EXPECT_EQ(steps, "50 100 200 400 800 800 ");
    steps.clear();
    for (int i = 0; i < 6; ++i) {
        geometry.ZoomOut();
        steps += std::to_string(geometry.zoomPercent()) + (geometry.fitted() ? "fit " : " ");
    }
    EXPECT_EQ(steps, "400 200 100 50 40fit 40fit ");
    // A step as small as the fit is the fit.
    CompareGeometry half = Laid({4000, 3000}, {2000, 1500}, 1000, 750);  // fit: 50%
    half.ActualSize();
    half.ZoomOut();
    EXPECT_TRUE(half.fitted());
}

// Zooming keeps the middle of the view; a pan stops at the picture's edges.
TEST(CompareGeometry, PansStayWithinThePicture) {
    CompareGeometry geometry = Laid({4000, 3000}, {4000, 3000}, 800, 600);
    geometry.ActualSize();
    EXPECT_EQ(Text(geometry.RegionFor(ComparedPicture::Result)), "1600,1200 800x600 -> 800x600");
    geometry.PanStep(1, 1);  // an eighth of the view
    EXPECT_EQ(Text(geometry.RegionFor(ComparedPicture::Result)), "1700,1275 800x600 -> 800x600");
    geometry.Pan(100000, 100000);
    EXPECT_EQ(Text(geometry.RegionFor(ComparedPicture::Result)), "0,0 800x600 -> 800x600");
    geometry.Pan(-100000, -100000);
    EXPECT_EQ(Text(geometry.RegionFor(ComparedPicture::Result)), "3200,2400 800x600 -> 800x600");
    geometry.ZoomIn();  // 200%: the same middle, half as much of it
    EXPECT_EQ(Text(geometry.RegionFor(ComparedPicture::Result)), "3400,2550 400x300 -> 800x600");
    // A picture narrower than the view stays in its middle that way.
    CompareGeometry narrow = Laid({400, 3000}, {400, 3000}, 800, 600);
    narrow.ActualSize();
    narrow.Pan(300, 0);
    EXPECT_EQ(Text(narrow.screen()), "200,0 400x600");
}

// At any zoom the original's pixels are drawn over the same part of the
// view as the result's: the sides of the divider show one scene.
TEST(CompareGeometry, BothPicturesCoverTheSameOnScreenArea) {
    for (int zoomIns : {0, 2, 4, 6}) {
        SCOPED_TRACE(zoomIns);
        CompareGeometry geometry = Laid({4031, 3023}, {1411, 1058}, 1234.5, 777, 1.25);
        for (int i = 0; i < zoomIns; ++i)
            geometry.ZoomIn();
        geometry.Pan(-333, 217);
        const DeviceRect original =
            geometry.Place(geometry.Covered(geometry.RegionFor(ComparedPicture::Original)));
        const DeviceRect result =
            geometry.Place(geometry.Covered(geometry.RegionFor(ComparedPicture::Result)));
        const DeviceRect screen = geometry.screen();
        for (const DeviceRect& side : {original, result}) {
            // Whole pixels cover the view, overlapping it by less than one.
            const double zoom = geometry.zoom() * (&side == &original ? 1411.0 / 4031 : 1.0);
            EXPECT_LE(side.x, screen.x);
            EXPECT_LE(side.y, screen.y);
            EXPECT_GE(side.x + side.width, screen.x + screen.width);
            EXPECT_GE(side.y + side.height, screen.y + screen.height);
            EXPECT_LE(screen.x - side.x, zoom + 1);
            EXPECT_LE(side.x + side.width - screen.x - screen.width, zoom + 1);
        }
    }
}

TEST(CompareGeometry, DividerMovesInTwentiethsWithinTheView) {
    CompareGeometry geometry = Laid({4000, 3000}, {2000, 1500}, 1000, 600);
    EXPECT_EQ(geometry.dividerX(), 500);
    geometry.MoveDividerStep(-3);
    EXPECT_EQ(geometry.dividerX(), 350);
    geometry.MoveDividerStep(100);
    EXPECT_EQ(geometry.dividerX(), 1000);
    geometry.SetDividerAt(-20);
    EXPECT_EQ(geometry.dividerX(), 0);
    geometry.SetDividerAt(123);
    EXPECT_EQ(geometry.dividerX(), 123);
    // It keeps its place in the view when the view is resized.
    geometry.SetView(2000, 600, 1);
    EXPECT_EQ(geometry.dividerX(), 246);
}

// --- Presenter ---------------------------------------------------------------------------

namespace {

class FakeCompareView final : public fakes::RecordingView<CompareView> {
public:
    using RecordingView::RecordingView;
    CompareFrame frame;
    int frames = 0;
    void ShowFrame(const CompareFrame& shown) override {
        frame = shown;
        ++frames;
    }
};

const std::string kPhoto = "/pictures/photo.heic";
const std::string kPrediction = "/work/prediction.jpg";

ComparedResult Predicted(int percent, std::int64_t bytes, const std::string& original = kPhoto) {
    ComparedResult result;
    result.original = original;
    result.kind = ComparedResult::Kind::Predicted;
    result.percent = percent;
    result.file = kPrediction;
    result.bytes = bytes;
    return result;
}

ComparedResult Working(int percent) {
    ComparedResult result;
    result.original = kPhoto;
    result.kind = ComparedResult::Kind::Working;
    result.percent = percent;
    return result;
}

struct CompareRig {
    fakes::Journal journal;
    FakeCompareView view{CompareWindowDesign(), journal};
    FakePictureViewer viewer;
    ComparePresenter presenter{view, viewer};

    FakePictureViewer::Session& session() { return *viewer.sessions.back(); }
    std::string Label(const char* name) { return view.texts[name]; }

    // The window opens on a 1000 × 600 view with a 4000 × 3000 photo whose
    // prediction at 50% is ready.
    void Open() {
        presenter.ViewResized(1000, 600, 1);
        presenter.Follow(Predicted(50, 412345));
        session().ready(ComparedSizes{4000, 3000, 0, 0});
        session().resultDone(ComparedSizes{4000, 3000, 2000, 1500});
    }
    // Answers every region asked so far, each with pixels of its size.
    void AnswerAll() {
        auto regions = std::move(session().regions);
        session().regions.clear();
        for (auto& asked : regions)
            asked.done(FakePictureViewer::Grey(asked.region.outWidth, asked.region.outHeight));
    }
};

}  // namespace

TEST(ComparePresenter, OpensOneSessionAndShowsThePredictionAtTheSameSize) {
    CompareRig rig;
    rig.presenter.ViewResized(1000, 600, 1);
    rig.presenter.Follow(Predicted(50, 412345));
    ASSERT_EQ(rig.viewer.sessions.size(), 1u);
    EXPECT_EQ(rig.session().original, kPhoto);
    EXPECT_EQ(rig.Label("lblResult"), "Opening the picture\u2026");
    // The result is given once the session holds the original.
    EXPECT_TRUE(rig.session().results.empty());
    rig.session().ready(ComparedSizes{4000, 3000, 0, 0});
    EXPECT_EQ(rig.session().results, std::vector<std::string>{kPrediction});
    rig.session().resultDone(ComparedSizes{4000, 3000, 2000, 1500});
    EXPECT_EQ(rig.Label("lblResult"), "Result at 50%: 412,345 bytes (predicted)");

    // The newest request of each picture is of the whole view, at fit (40%):
    // 800 × 600 device pixels of each.
    ASSERT_GE(rig.session().regions.size(), 2u);
    const auto& last = rig.session().regions;
    EXPECT_EQ(Text(last[last.size() - 2].region), "0,0 4000x3000 -> 800x600");
    EXPECT_EQ(Text(last.back().region), "0,0 2000x1500 -> 800x600");
    EXPECT_EQ(last.back().region.picture, ComparedPicture::Result);
    rig.AnswerAll();
    EXPECT_TRUE(rig.view.frame.original.pixels && rig.view.frame.result.pixels);
    EXPECT_EQ(Text(rig.view.frame.original.at), "100,0 800x600");
    EXPECT_EQ(Text(rig.view.frame.result.at), "100,0 800x600");
    EXPECT_EQ(rig.view.frame.dividerX, 500);
    EXPECT_EQ(rig.Label("lblZoom"), "Fit (40%)");
}

// Each change asks one region per picture; the divider and the flip ask
// nothing, the pixels held already cover the view.
TEST(ComparePresenter, AsksOnlyWhatAChangeShows) {
    CompareRig rig;
    rig.Open();
    rig.AnswerAll();
    const struct {
        const char* name;
        CompareKey key;
        std::size_t asked;
        const char* zoom;
    } cases[] = {
        {"100%", CompareKey::ActualSize, 2, "100%"},
        {"zoom in", CompareKey::ZoomIn, 2, "200%"},
        {"pan", CompareKey::Left, 2, "200%"},
        {"divider", CompareKey::DividerRight, 0, "200%"},
        {"flip", CompareKey::Flip, 0, "200%"},
        {"zoom out", CompareKey::ZoomOut, 2, "100%"},
        {"fit", CompareKey::Fit, 2, "Fit (40%)"},
        {"fit again", CompareKey::Fit, 0, "Fit (40%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.presenter.KeyPressed(c.key);
        EXPECT_EQ(rig.session().regions.size(), c.asked);
        EXPECT_EQ(rig.Label("lblZoom"), c.zoom);
        rig.AnswerAll();
    }
}

TEST(ComparePresenter, TheKeysMoveTheDividerPanAndFlip) {
    CompareRig rig;
    rig.Open();
    rig.AnswerAll();
    // The whole picture in view: the arrows move the divider.
    rig.presenter.KeyPressed(CompareKey::Left);
    EXPECT_EQ(rig.view.frame.dividerX, 450);
    rig.presenter.KeyPressed(CompareKey::Flip);
    EXPECT_EQ(rig.view.frame.showing, CompareFrame::Showing::Original);
    EXPECT_EQ(rig.Label("lblShowing"), "The whole view: the original.");
    rig.presenter.KeyPressed(CompareKey::Flip);
    EXPECT_EQ(rig.view.frame.showing, CompareFrame::Showing::Result);
    // Moving the divider is side by side again.
    rig.presenter.KeyPressed(CompareKey::DividerRight);
    EXPECT_EQ(rig.view.frame.showing, CompareFrame::Showing::Split);
    EXPECT_EQ(rig.view.frame.dividerX, 500);
    // Zoomed in, the arrows pan, and the pixels held are drawn where they
    // now lie until the new ones come.
    rig.presenter.KeyPressed(CompareKey::ActualSize);
    rig.AnswerAll();
    rig.presenter.KeyPressed(CompareKey::Right);
    EXPECT_EQ(rig.view.frame.dividerX, 500);
    EXPECT_EQ(Text(rig.view.frame.result.at), "-125,0 1000x600");
    EXPECT_EQ(Text(rig.session().regions.back().region), "625,450 1000x600 -> 1000x600");
}

TEST(ComparePresenter, DropsAnswersToSupersededRequests) {
    CompareRig rig;
    rig.Open();
    rig.AnswerAll();
    rig.presenter.KeyPressed(CompareKey::ActualSize);
    auto first = std::move(rig.session().regions);
    rig.session().regions.clear();
    rig.presenter.KeyPressed(CompareKey::ZoomIn);
    const auto before = rig.view.frame.result.pixels;
    // The answers about 100% come after 200% was asked: not shown.
    for (auto& asked : first)
        asked.done(FakePictureViewer::Grey(asked.region.outWidth, asked.region.outHeight));
    EXPECT_EQ(rig.view.frame.result.pixels, before);
    rig.AnswerAll();
    ASSERT_TRUE(rig.view.frame.result.pixels);
    EXPECT_NE(rig.view.frame.result.pixels, before);
    EXPECT_EQ(Text(rig.view.frame.result.at), "0,0 1000x600");
}

// The slider moves: the result shown stays until the new prediction is
// known, then the session is given the prediction's file again.
TEST(ComparePresenter, FollowsTheSlidersPredictions) {
    CompareRig rig;
    rig.Open();
    rig.AnswerAll();
    rig.presenter.Follow(Working(60));
    EXPECT_EQ(rig.Label("lblResult"), "Result at 60%: working it out\u2026 (50% shown meanwhile)");
    EXPECT_TRUE(rig.view.frame.result.pixels);
    rig.presenter.Follow(Predicted(60, 500000));
    EXPECT_EQ(rig.session().results, (std::vector<std::string>{kPrediction, kPrediction}));
    rig.session().resultDone(ComparedSizes{4000, 3000, 2400, 1800});
    EXPECT_EQ(rig.Label("lblResult"), "Result at 60%: 500,000 bytes (predicted)");
    EXPECT_FALSE(rig.view.frame.result.pixels);  // the 50% pixels are of another file
    EXPECT_EQ(Text(rig.session().regions.back().region), "0,0 2400x1800 -> 800x600");
    // After a run, its own file.
    ComparedResult shrunk = Predicted(60, 499000);
    shrunk.kind = ComparedResult::Kind::Shrunk;
    shrunk.file = "/work/work.jpg";
    rig.presenter.Follow(shrunk);
    rig.session().resultDone(ComparedSizes{4000, 3000, 2400, 1800});
    EXPECT_EQ(rig.session().results.back(), "/work/work.jpg");
    EXPECT_EQ(rig.Label("lblResult"), "Result at 60%: 499,000 bytes (after Resize)");
    // A failed prediction shows no result, and says why.
    ComparedResult failed = Working(70);
    failed.kind = ComparedResult::Kind::NoPrediction;
    failed.reason = "the editor stopped";
    rig.presenter.Follow(failed);
    EXPECT_EQ(rig.Label("lblResult"), "Result at 70%: no prediction");
    EXPECT_EQ(rig.Label("lblProblem"), "the editor stopped");
    EXPECT_FALSE(rig.view.frame.result.pixels);
}

// A viewer may know the sizes before it has handed its session over.
TEST(ComparePresenter, AViewerThatAnswersAtOnceStillGetsTheResult) {
    struct AtOnce final : PictureViewer {
        FakePictureViewer inner;
        std::unique_ptr<PixelJob> StartPreview(
            const std::string& picture, int width, int height,
            std::function<void(const Result<RgbPicture>&)> done) override {
            return inner.StartPreview(picture, width, height, std::move(done));
        }
        std::unique_ptr<ViewSession> StartViewSession(
            const std::string& original,
            std::function<void(const Result<ComparedSizes>&)> ready) override {
            auto session = inner.StartViewSession(original, ready);
            ready(ComparedSizes{4000, 3000, 0, 0});
            return session;
        }
    } viewer;
    fakes::Journal journal;
    FakeCompareView view{CompareWindowDesign(), journal};
    ComparePresenter presenter{view, viewer};
    presenter.ViewResized(1000, 600, 1);
    presenter.Follow(Predicted(50, 412345));
    ASSERT_EQ(viewer.inner.sessions.size(), 1u);
    EXPECT_EQ(viewer.inner.sessions[0]->results, std::vector<std::string>{kPrediction});
    EXPECT_EQ(viewer.inner.sessions[0]->regions.size(), 1u);  // the original, at once
}

TEST(ComparePresenter, ANewPictureEndsTheSessionBefore) {
    CompareRig rig;
    rig.Open();
    rig.presenter.Follow(Predicted(50, 1000, "/pictures/other.png"));
    ASSERT_EQ(rig.viewer.sessions.size(), 2u);
    EXPECT_TRUE(rig.viewer.sessions[0]->ended);
    EXPECT_EQ(rig.session().original, "/pictures/other.png");
    EXPECT_FALSE(rig.view.frame.original.pixels);
}

TEST(ComparePresenter, SaysClearlyWhatCannotBeShown) {
    {
        CompareRig rig;
        rig.presenter.ViewResized(1000, 600, 1);
        rig.presenter.Follow(Predicted(50, 412345));
        rig.session().ready(Status::Failure("the picture is damaged"));
        EXPECT_EQ(rig.Label("lblProblem"),
                  "The picture cannot be shown.\n\nthe picture is damaged");
        EXPECT_TRUE(rig.session().ended);
        EXPECT_TRUE(rig.session().results.empty());
    }
    {
        CompareRig rig;
        rig.presenter.ViewResized(1000, 600, 1);
        rig.presenter.Follow(Predicted(50, 412345));
        rig.session().ready(ComparedSizes{4000, 3000, 0, 0});
        rig.session().resultDone(Status::Failure("no such file"));
        EXPECT_EQ(rig.Label("lblProblem"), "The result cannot be shown.\n\nno such file");
        // The original still shows.
        rig.AnswerAll();
        EXPECT_TRUE(rig.view.frame.original.pixels);
        EXPECT_FALSE(rig.view.frame.result.pixels);
    }
    {
        CompareRig rig;
        rig.Open();
        rig.session().regions.back().done(Status::Failure("the editor ended"));
        EXPECT_EQ(rig.Label("lblProblem"), "The result cannot be shown.\n\nthe editor ended");
    }
}
