// The picture viewer over the real editor, started locked down by the POSIX
// runner: previews of each format fitted and upright, a view session's
// regions and results, and editors that misbehave. The background is the
// fake one, so the test says when each piece of work runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/editor_picture_viewer.h"
#include "fakes/fake_background.h"
#include "platform/posix/editor_process.h"

namespace fs = std::filesystem;
using namespace pixcinch;
using namespace pixcinch::editor_protocol;

namespace {

std::string Bin(const std::string& name) {
    // Falls back to the current folder when the variable is unset, since building a std::string
    // from a null pointer is undefined.
    const char* bin = std::getenv("PIXCINCH_BIN_DIR");
    return std::string(bin ? bin : ".") + "/" + name;
}

std::string Fixture(const std::string& path) {
    // The data folder is a macro set when the tests are built, unlike the program folder above,
    // which is read from the environment at run time.
    return std::string(PIXCINCH_TEST_DATA) + "/" + path;
}

// This process's children still running (a child ended but not yet waited
// for does not count).
int RunningChildren() {
    int running = 0;
    // Entries that are not processes have no readable stat line and are skipped, as is a process
    // that ends between the listing and the opening.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // After the name: the state, then the parent.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        // The name stands in parentheses and may itself hold spaces or parentheses, so reading
        // starts after the last closing one. From "42 (a) b) S 7" that leaves "S 7": state S,
        // parent 7.
        char state = 0;
        int parent = 0;
        if (rest >> state >> parent && parent == ::getpid() && state != 'Z')
            ++running;
    }
    return running;
}

// Collects what a callback delivers. An empty result means no answer yet, which differs from an
// answer that is a failure, and the count tells a missing answer from a repeated one. The handler
// captures this object's address, so the object must stay in place for as long as the handler may
// be called.
template <class T>
struct Answer {
    std::optional<Result<T>> result;
    int calls = 0;
    std::function<void(const Result<T>&)> Handler() {
        return [this](const Result<T>& r) {
            result = r;
            ++calls;
        };
    }
};

// Each test gets a fresh fixture. The viewer is declared last because it is built from the runner
// and the background, and so it is also destroyed before them.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, so TearDown has to remove the folder: copy_file throws when its target
        // already exists.
        folder = fs::temp_directory_path() / ("pixcinch-viewer-" + std::to_string(::getpid()));
        fs::create_directories(folder / "results");
        fs::copy_file(Fixture("photos/canon-1920x1280-q98.jpg"), folder / "results/prediction.jpg");
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before a test starts. The link made next sits inside the results folder but leads out of
        // it.
        std::ofstream(folder / "secret.jpg") << "not for the editor";
        fs::create_symlink(folder / "secret.jpg", folder / "results/link.jpg");
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    fakes::FakeBackground background;
    posix::PosixEditorRunner runner{{Bin("pixcinch-editor")}};
    EditorPictureViewer viewer{runner, background, "/"};
};

TEST_F(Viewer, PreviewsAreFittedAndUpright) {
    // The sides keep their ratio and the tighter one decides: 5312 x 2988 in 64 x 64 gives 64 wide
    // and 2988 * 64 / 5312 = 36 high. A picture smaller than the box is not enlarged, so 8 x 4
    // stays 8 x 4.
    const struct {
        const char* picture;
        int maxWidth, maxHeight, width, height;
    } rows[] = {
        {"photos/phone-4000x3000-orient3.jpg", 400, 300, 400, 300},
        {"photos/photo-5312x2988-prog-q85.jpg", 64, 64, 64, 36},
        {"photos/cmyk-150x103-adobe.jpg", 400, 300, 150, 103},
        {"heif/irot-90.heic", 400, 300, 64, 96},
        {"png-webp/alpha.png", 400, 300, 8, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picture);
        Answer<RgbPicture> answer;
        // The job is kept in a variable because a discarded return value would be destroyed at the
        // end of this statement, before FinishAll runs the work.
        const auto job = viewer.StartPreview(Fixture(row.picture), row.maxWidth, row.maxHeight,
                                             answer.Handler());
        background.FinishAll();
        ASSERT_EQ(answer.calls, 1);
        ASSERT_TRUE(*answer.result) << answer.result->reason();
        const RgbPicture& picture = answer.result->value();
        EXPECT_EQ(picture.width, row.width);
        EXPECT_EQ(picture.height, row.height);
        // Three bytes per pixel with no padding between rows, so 400 x 300 must give exactly
        // 360000. The cast comes first so that the whole product is computed as size_t.
        EXPECT_EQ(picture.rgb.size(), std::size_t(row.width) * row.height * 3);
    }
}

TEST_F(Viewer, APictureThatCannotBeShownSaysWhy) {
    const struct {
        const char* name;
        std::string picture;
        std::string starts;
    } rows[] = {
        {"damaged", Fixture("heif/truncated.heic"),
         "The program that reads pictures could not show this picture. Details: "},
        {"missing", (folder / "gone.jpg").string(),
         "The program that reads pictures could not show this picture. Details: "},
        {"not a picture", (folder / "secret.jpg").string(),
         "The program that reads pictures could not show this picture. Details: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer<RgbPicture> answer;
        const auto job = viewer.StartPreview(row.picture, 64, 64, answer.Handler());
        background.FinishAll();
        // Two layers are checked: that an answer came at all, then that it is a failure. The
        // details after the fixed opening differ by cause, so only the opening is compared.
        ASSERT_TRUE(answer.result);
        ASSERT_FALSE(*answer.result);
        EXPECT_TRUE(answer.result->reason().starts_with(row.starts)) << answer.result->reason();
    }
}

// Everything is asked before any work runs, so the session has to keep the requests and serve them
// in a fitting order: the result must be open before a region of it can be read.
TEST_F(Viewer, ASessionAnswersRegionsOfBothPictures) {
    Answer<ComparedSizes> ready, result;
    const auto session =
        viewer.StartViewSession(Fixture("photos/phone-4000x3000-orient3.jpg"), ready.Handler());
    session->SetResult((folder / "results/prediction.jpg").string(), result.Handler());
    Answer<RgbPicture> original, shown;
    session->Request({ComparedPicture::Original, 0, 0, 4000, 3000, 400, 300}, original.Handler());
    // The region comes first, then the size to show it at: 100 x 50 pixels from (960, 640) drawn
    // at 200 x 100. Unlike a preview, a region may be enlarged. It does not displace the request
    // above, which is for the other picture.
    session->Request({ComparedPicture::Result, 960, 640, 100, 50, 200, 100}, shown.Handler());
    background.FinishAll();

    ASSERT_TRUE(ready.result && *ready.result) << ready.result->reason();
    EXPECT_EQ((*ready.result)->originalWidth, 4000);
    // No result was open when the session became ready, so its width is 0. The answer to SetResult
    // repeats the original's size and adds the result's.
    EXPECT_EQ((*ready.result)->resultWidth, 0);
    ASSERT_TRUE(result.result && *result.result) << result.result->reason();
    EXPECT_EQ((*result.result)->originalHeight, 3000);
    EXPECT_EQ((*result.result)->resultWidth, 1920);
    EXPECT_EQ((*result.result)->resultHeight, 1280);
    ASSERT_TRUE(original.result && *original.result) << original.result->reason();
    EXPECT_EQ((*original.result)->width, 400);
    ASSERT_TRUE(shown.result && *shown.result) << shown.result->reason();
    EXPECT_EQ((*shown.result)->width, 200);
    EXPECT_EQ((*shown.result)->height, 100);
}

// A pan sends many regions; only the newest of each picture is worth the work.
TEST_F(Viewer, ANewerRegionSupersedesOneNotYetAnswered) {
    Answer<ComparedSizes> ready;
    const auto session =
        viewer.StartViewSession(Fixture("photos/canon-1920x1280-q98.jpg"), ready.Handler());
    // The widths 10, 20 and 30 all differ, so the width of an answer shows which request it
    // belongs to.
    Answer<RgbPicture> first, second, third;
    session->Request({ComparedPicture::Original, 0, 0, 100, 100, 10, 10}, first.Handler());
    session->Request({ComparedPicture::Original, 0, 0, 200, 100, 20, 10}, second.Handler());
    background.FinishAll();
    // A superseded request is dropped without a call, not answered with a failure, so callers must
    // not wait for an answer to every region.
    EXPECT_EQ(first.calls, 0);
    ASSERT_EQ(second.calls, 1);
    EXPECT_EQ((*second.result)->width, 20);
    // Asked while the last one is on its way: that one's answer is not shown.
    session->Request({ComparedPicture::Original, 0, 0, 100, 100, 10, 10}, first.Handler());
    // One piece of work is queued but has not run, which proves that the next request arrives
    // while this one is under way.
    ASSERT_EQ(background.Queued(), 1u);
    session->Request({ComparedPicture::Original, 0, 0, 300, 100, 30, 10}, third.Handler());
    background.FinishAll();
    // Still zero, although this handler was passed twice: once it was overtaken while waiting,
    // once while in progress.
    EXPECT_EQ(first.calls, 0);
    ASSERT_EQ(third.calls, 1);
    EXPECT_EQ((*third.result)->width, 30);
}

TEST_F(Viewer, ASessionReadsResultsInItsFolderOnly) {
    Answer<ComparedSizes> ready, link, outside;
    const auto session =
        viewer.StartViewSession(Fixture("photos/canon-1920x1280-q98.jpg"), ready.Handler());
    // A link in the folder to a file beside it: the lock-down keeps it closed.
    session->SetResult((folder / "results/link.jpg").string(), link.Handler());
    background.FinishAll();
    ASSERT_TRUE(link.result);
    EXPECT_FALSE(*link.result);
    // A region of a result that never came.
    Answer<RgbPicture> none;
    // The refused link left the session without a result. Asking for a region of it must bring a
    // failure, not silence.
    session->Request({ComparedPicture::Result, 0, 0, 10, 10, 10, 10}, none.Handler());
    background.FinishAll();
    ASSERT_TRUE(none.result);
    EXPECT_FALSE(*none.result);
    // The session still answers.
    Answer<RgbPicture> still;
    // A refusal ends just the one request: the original is still readable through the same
    // session.
    session->Request({ComparedPicture::Original, 0, 0, 10, 10, 10, 10}, still.Handler());
    background.FinishAll();
    ASSERT_TRUE(still.result && *still.result) << still.result->reason();
}

TEST_F(Viewer, AMisbehavingEditorIsEndedWithTheWindowsWords) {
    posix::PosixEditorRunner hostile{{Bin("hostile-editor")}};
    EditorLimits limits;
    // Half a second each for pixels and for a session's sizes. Even one after the other, the two
    // waits come to about 1 second, well inside the 5 seconds allowed below.
    limits.pixels.deadlineMs = 500;
    limits.viewSizes.deadlineMs = 500;
    EditorPictureViewer watched{hostile, background, "/", limits};
    const struct {
        const char* picture;
        EditorFailure failure;
    } rows[] = {
        {"flood", EditorFailure::Malformed},
        {"stall", EditorFailure::TimedOut},
        {"stall-rows", EditorFailure::TimedOut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picture);
        Answer<RgbPicture> answer;
        const auto job = watched.StartPreview(row.picture, 64, 64, answer.Handler());
        Answer<ComparedSizes> ready;
        const auto session = watched.StartViewSession(row.picture, ready.Handler());
        const auto start = std::chrono::steady_clock::now();
        background.FinishAll();
        // Given up at the deadlines, not when the editor chose to stop; and
        // no editor left behind to hold its memory or a preview's place.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // The job and the session are still in scope here, so their destructors cannot have ended
        // the editors: the failure itself must have done so.
        EXPECT_EQ(RunningChildren(), 0);
        ASSERT_TRUE(answer.result && ready.result);
        ASSERT_FALSE(*answer.result);
        // The whole text is compared, so nothing the editor wrote can have slipped into the words
        // shown to the user.
        EXPECT_EQ(answer.result->reason(), FailureText(row.failure));
        ASSERT_FALSE(*ready.result);
        // A flood of one endless line is cut at the line's cap.
        EXPECT_EQ(ready.result->reason(),
                  FailureText(row.failure == EditorFailure::Malformed ? EditorFailure::TooMuchOutput
                                                                      : row.failure));
    }
}

}  // namespace
