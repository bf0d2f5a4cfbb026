// The Shrink Several Pictures window's presenter over the fakes: real
// photographs measured in a temporary folder through the system's own files,
// predictions answered by the test, and an editor that "saves" by copying.

#include "core/windows/several/several_presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/automation/key_script.h"
#include "core/platform/platform.h"
#include "core/rules/several_settings.h"
#include "core/rules/text_conversions.h"
#include "core/rules/thresholds.h"
#include "core/windows/several/mail_size.h"
#include "core/windows/several/size_limit.h"
#include "fakes/journal.h"
#include "native/temp_folder.h"
#include "support/measure_in_process.h"
#include "support/strings.h"
#include "system_file_system.h"

using namespace pixcinch;
using namespace pixcinch::fakes;
namespace fs = std::filesystem;

namespace {

using pixcinch::testing::PathOf;
using pixcinch::testing::TempFolder;
using pixcinch::testing::Utf8;

std::string Photo(const std::string& name) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    return std::string(photos ? photos : "tests/data/photos") + "/" + name;
}

// A name in a folder as the presenter writes it, with the system's separator.
std::string In(const std::string& folder, const std::string& name) {
    return folder + pixcinch::testing::kSystemSeparator + name;
}

const std::string kCanon = "canon-1920x1280-q98.jpg";
const std::string kOlympus = "olympus-2560x1600-444-q75.jpg";
const std::string kCmyk = "cmyk-150x103-adobe.jpg";

class FakeSeveralView final : public RecordingView<SeveralView> {
public:
    explicit FakeSeveralView(Journal& journal) : RecordingView(SeveralWindowDesign(), journal) {}

    std::vector<ListRow> rows;
    std::vector<int> selected;
    int slider = 0;
    std::map<std::string, bool, std::less<>> visible;

    void SetRowCount(std::string_view list, int count) override {
        Expect(list, {ControlKind::List});
        rows.resize(std::size_t(count));
    }
    void SetRow(std::string_view list, int index, const ListRow& row) override {
        Expect(list, {ControlKind::List});
        rows.at(std::size_t(index)) = row;
    }
    std::vector<int> SelectedRows(std::string_view) const override { return selected; }
    RowsInView inView{0, 100};
    RowsInView VisibleRows(std::string_view list) const override {
        Expect(list, {ControlKind::List});
        return inView;
    }
    DevicePixels RowPictureRoom(std::string_view) const override { return {48, 48}; }
    int SliderValue() const override { return slider; }
    void SetSliderValue(int value) override {
        slider = value;
        Record("Slider " + std::to_string(value));
    }
    void SetProgress(std::string_view bar, int, int) override {
        Expect(bar, {ControlKind::ProgressBar});
    }
    void SetVisible(std::string_view control, bool on) override {
        Expect(control, {ControlKind::ProgressBar, ControlKind::Button});
        visible[std::string(control)] = on;
    }
    std::map<std::string, bool, std::less<>> chosen;
    std::map<std::string, bool, std::less<>> warning;
    bool IsChosen(std::string_view option) const override {
        const auto found = chosen.find(option);
        return found != chosen.end() && found->second;
    }
    void SetChosen(std::string_view option, bool on) override {
        Expect(option, {ControlKind::Option});
        chosen[std::string(option)] = on;
    }
    void SetWarning(std::string_view label, bool on) override {
        Expect(label, {ControlKind::Label});
        warning[std::string(label)] = on;
    }

    // The cells of a row as one text, "name|width|height|bytes|...".
    std::string Row(std::size_t index) const {
        std::string text;
        for (const MeasureCell& cell : rows.at(index).cells)
            text += (text.empty() ? "" : "|") + cell.text;
        return text;
    }
};

using pixcinch::testing::Unescaped;

// A bytes rule for the predictions: (picture, percent) -> bytes.
using BytesRule = std::function<std::int64_t(const std::string&, int)>;
// And for a size in pixels: (picture, width, height) -> bytes.
using PixelBytesRule = std::function<std::int64_t(const std::string&, int, int)>;

// The message of pictures of these names and bytes, as the window counts it
// (mail_size_test.py holds the count against a real message).
std::int64_t Message(const std::vector<std::pair<std::string, std::int64_t>>& pictures) {
    std::vector<Attachment> attachments;
    for (const auto& [name, bytes] : pictures)
        attachments.push_back({name, bytes});
    return MessageBytes(attachments);
}

// A limit in the box's own words: megabytes with six decimals.
std::string LimitText(std::int64_t bytes) {
    std::string decimals = std::to_string(bytes % 1'000'000);
    return std::to_string(bytes / 1'000'000) + "." + std::string(6 - decimals.size(), '0') +
           decimals;
}

struct Rig {
    TempFolder work;
    TempFolder folder;  // the user's pictures
    pixcinch::testing::SystemFileSystem files;
    Journal journal;
    FakePlatform platform{files, &journal};
    Thresholds thresholds;
    FakeSeveralView view{journal};
    SeveralPresenter presenter{view, platform, thresholds, 2};
    std::size_t answered = 0;
    // What each picture's prediction says it keeps of its details: by default
    // nothing said, as an older editor.
    std::function<std::optional<KeptDetails>(const std::string&)> kept = [](const std::string&) {
        return std::optional<KeptDetails>();
    };
    // By default every picture gives 100 bytes per percent squared.
    BytesRule bytes = [](const std::string&, int percent) {
        return std::int64_t(100) * percent * percent;
    };
    // A tenth of a byte a pixel.
    PixelBytesRule pixelBytes = [](const std::string&, int width, int height) {
        return std::int64_t(width) * height / 10;
    };

    // `bySide`: the window sizes by the longest side, as it does unless told
    // otherwise; most tests here size by the percentage.
    explicit Rig(bool bySide = false) {
        WriteSeveralSetting(platform.settings(), SeveralSetting::SizeBy,
                            bySide ? kSizeBySide : kSizeByPercent);
        platform.env.workDirectory = pixcinch::testing::Utf8(work.path());
        platform.env.separator = pixcinch::testing::kSystemSeparator;
        platform.editors.measure = test::MeasureInProcess;
        // The editor "saves" a copy of the picture it was given.
        platform.editors.onRecord = [](FakeEditorChannel& editor) {
            if (editor.records.size() == std::size_t(kSavedStep))
                fs::copy_file(PathOf(Unescaped(editor.records[2])),
                              PathOf(Unescaped(editor.records[12]) + ".jpg"),
                              fs::copy_options::overwrite_existing);
        };
    }

    std::string Copy(const std::string& photo, const std::string& as = {}) {
        const std::string path = folder / (as.empty() ? photo : as);
        fs::copy_file(PathOf(Photo(photo)), PathOf(path), fs::copy_options::overwrite_existing);
        return path;
    }
    void Load(const std::vector<std::string>& pictures) {
        presenter.Load(pictures);
        platform.work.FinishAll();
        Predict();
    }
    // Answers every prediction asked for, including those the answers ask for.
    void Predict() {
        auto& asked = platform.editors.predictions;
        while (answered < asked.size()) {
            const auto prediction = asked[answered++];
            if (prediction->cancelled || !prediction->done)
                continue;
            const auto done = std::exchange(prediction->done, nullptr);
            const ShrinkTarget& target = prediction->target;
            if (target.InPixels())
                done(PredictedRun{target.width, target.height,
                                  pixelBytes(prediction->picture, target.width, target.height),
                                  kept(prediction->picture)});
            else
                done(PredictedRun{prediction->percent * 10, prediction->percent * 7,
                                  bytes(prediction->picture, prediction->percent),
                                  kept(prediction->picture)});
        }
    }
    void TypeLimit(const std::string& text) {
        view.Type("txtLimit", text);
        presenter.LimitEdited();
        Predict();
    }
    // The percentages predicted, in the order they were asked for.
    std::vector<int> PercentsAsked() const {
        std::vector<int> percents;
        for (const auto& prediction : platform.editors.predictions)
            if (percents.empty() || percents.back() != prediction->percent)
                percents.push_back(prediction->percent);
        return percents;
    }
    bool Has(const std::string& entry) const {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
};

// --- Reading the limit, and the search ---------------------------------------------------

TEST(SizeLimit, DecimalCommaOrPointInDecimalMegabytes) {
    const struct {
        const char* text;
        std::int64_t bytes;  // 0: refused
    } cases[] = {
        {"20", 20'000'000}, {"9,5", 9'500'000},
        {"9.5", 9'500'000}, {" 25 MB ", 25'000'000},
        {"0,000001", 1},    {"1.2345678", 1'234'567},
        {".5", 500'000},    {"10mb", 10'000'000},
        {"0", 0},           {"1,5,0", 0},
        {"ten", 0},         {"-3", 0},
        {"1 000", 0},       {"MB", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Result<std::int64_t>> limit = ParseSizeLimit(c.text);
        ASSERT_TRUE(limit.has_value());
        if (c.bytes == 0) {
            EXPECT_FALSE(*limit);
            EXPECT_FALSE(limit->reason().empty());
        } else {
            ASSERT_TRUE(*limit) << limit->reason();
            EXPECT_EQ(limit->value(), c.bytes);
        }
    }
    EXPECT_FALSE(ParseSizeLimit("  ").has_value());
}

// Each row: the totals known, and the step the search takes next.
TEST(SizeLimit, EachStepKeepsAFitBelowAnExcessAndStopsAtNeighbours) {
    using K = FitStep::Kind;
    const struct {
        const char* name;
        std::map<int, std::int64_t> totals;
        K kind;
        int percent;
    } cases[] = {
        {"nothing known: the top first", {}, K::Predict, 95},
        {"the top fits", {{95, 1000}}, K::Found, 95},
        {"met exactly counts as fitting", {{40, 1000}, {41, 1001}}, K::Found, 40},
        {"neighbours around the limit", {{50, 999}, {51, 1200}}, K::Found, 50},
        {"only excess known: scaled down by the area", {{50, 4000}}, K::Predict, 25},
        {"only a fit known: scaled up", {{25, 250}}, K::Predict, 50},
        {"the bottom exceeds", {{5, 1001}, {40, 9000}}, K::TooLarge, 5},
        // A dip below the limit above an excess: the highest fit is searched
        // from, and its neighbour above must be seen to exceed.
        {"a dip above an excess", {{40, 900}, {60, 1100}, {70, 990}}, K::Predict, 71},
        {"the dip's neighbour exceeds",
         {{40, 900}, {60, 1100}, {70, 990}, {71, 1300}},
         K::Found,
         70},
        {"interpolated inside the bracket", {{20, 400}, {60, 3600}}, K::Predict, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FitStep step = NextFitStep(1000, c.totals);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.percent, c.percent);
    }
}

// --- The window ------------------------------------------------------------------------

TEST(SeveralPresenter, RowsShowBothSizesWithCirclesAndTheTotal) {
    Rig rig;
    rig.thresholds.ResizePercent = 40;
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus)});

    EXPECT_EQ(rig.view.slider, 40);
    EXPECT_EQ(rig.view.texts["lblPercent"], "40%");
    ASSERT_EQ(rig.view.rows.size(), 2u);
    const std::string canonBytes = GroupedCount(std::int64_t(fs::file_size(Photo(kCanon))));
    EXPECT_EQ(rig.view.Row(0), kCanon + "|1920|1280|" + canonBytes + "|400|280|160,000");
    EXPECT_EQ(rig.view.rows[0].cells[1].color, IndicatorColor::Red);
    EXPECT_NE(rig.view.rows[0].cells[4].color, IndicatorColor::Unset);
    EXPECT_EQ(rig.view.texts["lblTotal"],
              "2 pictures, 0.32 MB, a message of " +
                  Megabytes(Message({{kCanon, 160'000}, {kOlympus, 160'000}})));
    EXPECT_FALSE(rig.view.visible["prgProgress"]);
    // One editor per core at most, each in a scratch folder of its own.
    std::set<std::string> scratch;
    for (const auto& prediction : rig.platform.editors.predictions)
        scratch.insert(prediction->scratchFolder);
    EXPECT_EQ(scratch.size(), 2u);
}

// A limit met exactly is within it; the slider goes to the largest
// percentage that fits, and one more was predicted and found to exceed.
TEST(SeveralPresenter, ALimitMovesTheSliderToTheLargestFit) {
    Rig rig;
    rig.thresholds.ResizePercent = 50;
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus), rig.Copy(kCmyk)});
    // The message of 3 pictures of 100 x 43^2 bytes, met exactly.
    const auto at = [](int percent) {
        const std::int64_t each = 100 * percent * percent;
        return Message({{kCanon, each}, {kOlympus, each}, {kCmyk, each}});
    };
    rig.TypeLimit(LimitText(at(43)));

    EXPECT_EQ(rig.view.slider, 43);
    EXPECT_EQ(rig.presenter.Percent(), 43);
    const std::vector<int> asked = rig.PercentsAsked();
    EXPECT_NE(std::find(asked.begin(), asked.end(), 44), asked.end());
    EXPECT_LE(asked.size(), 4u) << "the area rule should find it in a few steps";
    const std::string limit = LimitLabel(at(43));
    EXPECT_EQ(rig.view.texts["lblFit"], "At 43% the message comes to " + Megabytes(at(43)) +
                                            ", within " + limit + "; at 44% it would come to " +
                                            Megabytes(at(44)) + ".");
    EXPECT_EQ(rig.view.texts["lblTotal"],
              "3 pictures, 0.55 MB, a message of " + Megabytes(at(43)) + ", within " + limit);
    EXPECT_FALSE(rig.view.warning["lblTotal"]);
}

// Typed before the pictures are measured, the limit waits for all of them.
TEST(SeveralPresenter, ALimitTypedWhileMeasuringWaitsForEveryPicture) {
    Rig rig;
    rig.presenter.Load({rig.Copy(kCanon), rig.Copy(kOlympus)});
    rig.view.Type("txtLimit", "0.2");
    rig.presenter.LimitEdited();
    EXPECT_EQ(rig.view.texts["lblFit"],
              "Finding the largest size whose message fits in 0.2 MB\u2026");
    rig.platform.work.FinishAll();
    rig.Predict();
    int largest = kMinPercent;
    for (int p = kMinPercent; p <= kMaxPercent; ++p)
        if (Message({{kCanon, 100 * p * p}, {kOlympus, 100 * p * p}}) <= 200'000)
            largest = p;
    EXPECT_EQ(largest, 26);
    EXPECT_EQ(rig.presenter.Percent(), largest);
}

TEST(SeveralPresenter, ALimitBelowTheSmallestSizeSaysByHowMuch) {
    Rig rig;
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus)});
    rig.TypeLimit("0.004");  // 5% gives 2 x 2,500 bytes, in a message of 0.02 MB

    EXPECT_EQ(rig.view.slider, 5);
    const std::int64_t message = Message({{kCanon, 2'500}, {kOlympus, 2'500}});
    EXPECT_EQ(rig.view.texts["lblFit"],
              "Over the limit: even at 5% the message comes to 0.02 MB, " +
                  Megabytes(message - 4'000) +
                  " more than 0.004 MB. Remove some, or send them in several messages.");
    EXPECT_TRUE(rig.view.warning["lblFit"]);
    EXPECT_TRUE(rig.view.warning["lblTotal"]);
    EXPECT_NE(rig.view.texts["lblTotal"].find("over the limit of 0.004 MB"), std::string::npos);

    rig.TypeLimit("a lot");
    EXPECT_EQ(rig.view.texts["lblFit"],
              "Type the mail's size limit as a number of megabytes, such as 20 or 9.5.");
    EXPECT_FALSE(rig.view.warning["lblFit"]);
    EXPECT_EQ(rig.view.slider, 5);
}

// Bytes need not grow with the percentage: whatever the search settles on
// fits, and its neighbour above was predicted and exceeds.
TEST(SeveralPresenter, TotalsThatDipStillEndBesideAnExcess) {
    for (const std::int64_t limit : {300'000, 420'000, 700'000}) {
        Rig rig;
        // A saw tooth: every tenth percentage drops back below the one before.
        rig.bytes = [](const std::string&, int percent) {
            return std::int64_t(100) * percent * percent - (percent % 10 == 0 ? 90'000 : 0);
        };
        rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus)});
        rig.TypeLimit(std::to_string(double(limit) / 1e6));
        const int found = rig.presenter.Percent();
        SCOPED_TRACE(found);
        const auto total = [&](int p) {
            return Message({{kCanon, rig.bytes("", p)}, {kOlympus, rig.bytes("", p)}});
        };
        EXPECT_LE(total(found), limit);
        if (found < kMaxPercent) {
            EXPECT_GT(total(found + 1), limit);
        }
        const std::vector<int> asked = rig.PercentsAsked();
        EXPECT_NE(std::find(asked.begin(), asked.end(), found + 1), asked.end());
    }
}

TEST(SeveralPresenter, AddingAndRemovingRowsChangesTheTotal) {
    Rig rig;
    rig.thresholds.ResizePercent = 10;
    const std::string canon = rig.Copy(kCanon);
    rig.Load({canon});
    rig.platform.dialog.manyAnswers.push_back({rig.Copy(kOlympus), canon});
    rig.presenter.AddClicked();
    rig.platform.work.FinishAll();
    rig.Predict();
    ASSERT_EQ(rig.view.rows.size(), 2u) << "a picture already listed is not listed twice";
    EXPECT_EQ(rig.view.texts["lblTotal"],
              "2 pictures, 0.02 MB, a message of " +
                  Megabytes(Message({{kOlympus, 10'000}, {kCanon, 10'000}})));

    rig.view.selected = {0};
    rig.presenter.RemoveClicked();
    ASSERT_EQ(rig.view.rows.size(), 1u);
    EXPECT_EQ(rig.view.rows[0].cells[0].text, kOlympus);
    EXPECT_EQ(rig.view.texts["lblTotal"],
              "1 picture, 0.01 MB, a message of " + Megabytes(Message({{kOlympus, 10'000}})));

    rig.view.selected = {};
    rig.presenter.RemoveClicked();
    EXPECT_TRUE(rig.Has("Message Select the pictures to remove from the list first."));
}

// Thumbnails are decoded by the editor only for measured rows in view, a
// few at a time, at the list's size; what scrolls away before its answer
// stops, a failure shows none, and a removed row's work ends with it.
TEST(SeveralPresenter, ThumbnailsAreDecodedForTheRowsInViewAFewAtATime) {
    Rig rig;
    rig.view.inView = {0, 4};
    const std::string notes = rig.folder / "notes.jpg";
    std::ofstream(PathOf(notes)) << "not a picture";
    std::vector<std::string> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(rig.Copy(kCmyk, "p" + std::to_string(i) + ".jpg"));
    pictures.insert(pictures.begin() + 1, notes);
    rig.Load(pictures);

    const auto& asked = rig.platform.pictures.previews;
    auto Asked = [&] {
        std::vector<std::string> paths;
        for (const auto& preview : asked)
            paths.push_back(preview->picture);
        return paths;
    };
    ASSERT_EQ(RowThumbnails::kAtOnce, 3);
    EXPECT_EQ(Asked(), (std::vector<std::string>{pictures[0], pictures[2], pictures[3]}));
    EXPECT_EQ(asked[0]->maxWidth, 48);
    EXPECT_EQ(asked[0]->maxHeight, 48);
    asked[0]->done(FakePictureViewer::Grey(48, 33));
    ASSERT_TRUE(rig.view.rows[0].picture);
    EXPECT_EQ(rig.view.rows[0].picture->height, 33);
    EXPECT_EQ(asked.size(), 3u) << "nothing else is in view";

    rig.view.inView = {3, 3};
    rig.presenter.RowsScrolled();
    EXPECT_TRUE(asked[1]->cancelled);
    EXPECT_FALSE(asked[2]->cancelled);
    EXPECT_EQ(Asked(), (std::vector<std::string>{pictures[0], pictures[2], pictures[3], pictures[4],
                                                 pictures[5]}));
    asked[3]->done(Status::Failure("The editor stopped."));
    EXPECT_FALSE(rig.view.rows[4].picture);
    EXPECT_EQ(rig.view.Row(4).substr(0, 6), "p3.jpg") << "the numbers stay";

    rig.view.selected = {5};
    rig.presenter.RemoveClicked();
    EXPECT_TRUE(asked[4]->cancelled);
    ASSERT_TRUE(rig.view.rows[0].picture) << "the rows shown keep their thumbnails";
}

// Once every row is measured nothing else asks again, so each answer, good
// or failed, frees its place for the next row in view.
TEST(SeveralPresenter, EachThumbnailAnsweredStartsTheNextInView) {
    Rig rig;
    rig.view.inView = {0, 5};
    std::vector<std::string> pictures;
    for (int i = 0; i < 5; ++i)
        pictures.push_back(rig.Copy(kCmyk, "p" + std::to_string(i) + ".jpg"));
    rig.Load(pictures);
    const auto& asked = rig.platform.pictures.previews;
    ASSERT_EQ(asked.size(), std::size_t(RowThumbnails::kAtOnce));

    asked[0]->done(FakePictureViewer::Grey(48, 33));
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3]->picture, pictures[3]);
    asked[1]->done(Status::Failure("The editor stopped."));
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[4]->picture, pictures[4]);
    for (const auto& preview : asked)
        if (preview->done && preview != asked[0] && preview != asked[1])
            preview->done(FakePictureViewer::Grey(48, 33));
    EXPECT_EQ(asked.size(), 5u) << "each is asked for once";
}

// A file that is no picture, or one the editor cannot shrink, stays listed
// with its reason, greyed, and counts for nothing.
TEST(SeveralPresenter, UnreadablePicturesAreGreyedAndLeftOut) {
    Rig rig;
    rig.thresholds.ResizePercent = 10;
    const std::string notes = (rig.folder / "notes.jpg");
    std::ofstream(notes) << "shopping list";
    const std::string refused = rig.Copy(kCmyk, "refused.jpg");
    rig.bytes = [&](const std::string& picture, int percent) -> std::int64_t {
        return picture == refused ? -1 : 100 * percent * percent;
    };
    rig.presenter.Load({notes, rig.Copy(kCanon), refused});
    rig.platform.work.FinishAll();
    // The editor refuses the third picture.
    for (const auto& prediction : rig.platform.editors.predictions)
        if (prediction->picture == refused && prediction->done)
            std::exchange(prediction->done, nullptr)(Status::Failure("it is upside down"));
    rig.Predict();

    // The reason has a column of its own, past every number column, and is
    // the row's tool tip (which screen readers read as its description).
    ASSERT_EQ(rig.view.rows.size(), 3u);
    const std::size_t reasonColumn = 7;
    for (std::size_t row : {0u, 2u}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(rig.view.rows[row].greyed);
        ASSERT_EQ(rig.view.rows[row].cells.size(), reasonColumn + 1);
        for (std::size_t column = 1; column < reasonColumn; ++column)
            EXPECT_EQ(rig.view.rows[row].cells[column].text, "");
        EXPECT_NE(rig.view.rows[row].toolTip.find(rig.view.rows[row].cells[reasonColumn].text),
                  std::string::npos);
    }
    // The row names the file already: its reason is the cause alone, on one line.
    const std::string notJpeg = rig.view.rows[0].cells[reasonColumn].text;
    EXPECT_FALSE(notJpeg.empty());
    EXPECT_EQ(notJpeg.find("notes.jpg"), std::string::npos) << notJpeg;
    EXPECT_EQ(notJpeg.find('\n'), std::string::npos) << notJpeg;
    EXPECT_FALSE(rig.view.rows[1].greyed);
    EXPECT_EQ(rig.view.rows[2].cells[reasonColumn].text, "It cannot be shrunk: it is upside down");
    EXPECT_EQ(rig.view.texts["lblTotal"], "1 picture (2 left out), 0.01 MB, a message of " +
                                              Megabytes(Message({{kCanon, 10'000}})));

    // The end text says what was left out, and why.
    const std::string folder = rig.folder / "Smaller pictures";
    rig.platform.dialog.folderAnswers.push_back(folder);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    EXPECT_EQ(rig.platform.editors.started.size(), 1u);
    EXPECT_TRUE(fs::exists(folder + "/" + kCanon));
    EXPECT_FALSE(fs::exists(folder + "/notes.jpg"));
    EXPECT_EQ(rig.platform.messageBoxes.shown.back().text,
              "1 picture was saved in \"" + folder +
                  "\".\n\n2 pictures were left out:\nnotes.jpg: " + notJpeg +
                  "\nrefused.jpg: It cannot be shrunk: it is upside down\n\nOpen the folder?");
    EXPECT_EQ(rig.view.texts["lblProgress"], "1 picture saved in \"" + folder + "\", 2 left out.");
}

TEST(SeveralPresenter, ShrinkAllWritesIntoTheSuggestedFolderAndSendAllAttachesEveryOne) {
    Rig rig;
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus), rig.Copy(kCmyk)});
    const std::string suggested = (rig.folder / "Smaller pictures");
    rig.platform.dialog.folderAnswers.push_back(suggested);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};  // do not open the folder
    rig.presenter.ShrinkAllClicked();

    EXPECT_TRUE(rig.Has("FolderDialog " + suggested));
    for (const std::string& name : {kCanon, kOlympus, kCmyk})
        EXPECT_EQ(fs::file_size(suggested + "/" + name), fs::file_size(Photo(name))) << name;
    // The editor's keys, up to its save, without the classic run's quit.
    ASSERT_EQ(rig.platform.editors.started.size(), 3u);
    EXPECT_EQ(rig.platform.editors.started[0]->records.size(), std::size_t(kSavedStep));
    EXPECT_FALSE(rig.platform.editors.started[0]->running);
    EXPECT_EQ(rig.platform.messageBoxes.shown.back().text,
              "3 pictures were saved in \"" + suggested + "\".\n\nOpen the folder?");
    EXPECT_FALSE(rig.Has("OpenFolder " + suggested));
    EXPECT_TRUE(rig.view.enabled["cmdSendAll"]);
    EXPECT_FALSE(rig.view.visible["cmdCancel"]);

    rig.presenter.SendAllClicked();
    EXPECT_TRUE(rig.Has("Mail " + In(suggested, kCanon) + " " + In(suggested, kOlympus) + " " +
                        In(suggested, kCmyk)));
}

// The details rule in force reaches every prediction and Shrink All's
// editors, and the line under the total says what the results keep: a
// detail is kept where any picture keeps it.
TEST(SeveralPresenter, TheDetailsRuleReachesEveryEditorAndItsLineIsShown) {
    Rig rig;
    rig.platform.store.values["Pixcinch/Details/KeepLocation"] = "1";
    rig.kept = [](const std::string& picture) {
        return std::optional<KeptDetails>(picture.ends_with(kCanon) ? KeptDetails{true, true, false}
                                                                    : KeptDetails{});
    };
    rig.Load({rig.Copy(kCanon), rig.Copy(kCmyk)});
    EXPECT_EQ(rig.view.texts["lblDetails"], "Date and camera kept; no location to keep");
    for (const auto& prediction : rig.platform.editors.predictions)
        EXPECT_EQ(prediction->details, DetailsRule::AlsoLocation);

    rig.platform.dialog.folderAnswers.push_back(rig.folder / "Smaller pictures");
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    EXPECT_EQ(rig.platform.editors.startedRules,
              std::vector<DetailsRule>(2, DetailsRule::AlsoLocation));
}

// Pictures of other kinds show their own names in the list, and are written
// and attached as JPEGs under JPEG names, which the message's size counts.
TEST(SeveralPresenter, OtherPicturesShowTheirNamesAndAreWrittenAsJpegs) {
    Rig rig;
    rig.thresholds.ResizePercent = 50;
    // JPEGs under the other names stand for what their decoders read.
    rig.Load({rig.Copy(kCanon, "IMG_1234.HEIC"), rig.Copy(kOlympus, "shot.png"),
              rig.Copy(kCmyk, "photo.JPG")});
    ASSERT_EQ(rig.view.rows.size(), 3u);
    EXPECT_EQ(rig.view.rows[0].cells[0].text, "IMG_1234.HEIC");
    EXPECT_EQ(rig.view.rows[1].cells[0].text, "shot.png");
    EXPECT_EQ(rig.view.rows[2].cells[0].text, "photo.JPG");

    // A limit met exactly by the attachments' names: a count by the
    // pictures' own names would be over it.
    const auto at = [](int percent, const std::string& heic) {
        const std::int64_t each = 100 * percent * percent;
        return Message({{heic, each}, {"shot.jpg", each}, {"photo.JPG", each}});
    };
    ASSERT_GT(at(43, "IMG_1234.HEIC"), at(43, "IMG_1234.jpg"));
    rig.TypeLimit(LimitText(at(43, "IMG_1234.jpg")));
    EXPECT_EQ(rig.presenter.Percent(), 43);

    const std::string suggested = (rig.folder / "Smaller pictures");
    rig.platform.dialog.folderAnswers.push_back(suggested);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    std::set<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(suggested)))
        written.insert(Utf8(entry.path().filename()));
    EXPECT_EQ(written, (std::set<std::string>{"IMG_1234.jpg", "shot.jpg", "photo.JPG"}));
    rig.presenter.SendAllClicked();
    EXPECT_TRUE(rig.Has("Mail " + In(suggested, "IMG_1234.jpg") + " " + In(suggested, "shot.jpg") +
                        " " + In(suggested, "photo.JPG")));
}

// Two pictures that would be saved under one name, in any letter case, are
// named before a folder is asked for or anything is written.
TEST(SeveralPresenter, PicturesThatWouldShareANameAreCaughtBeforeAnythingIsWritten) {
    const std::string remedy =
        ", and one folder cannot hold both. Remove one of them from the list, or rename it, "
        "then shrink them again.";
    const struct {
        const char* first;
        const char* second;
        std::string said;
    } cases[] = {
        {"IMG_1.HEIC", "IMG_1.jpg",
         "\"IMG_1.HEIC\" and \"IMG_1.jpg\" would both be saved as \"IMG_1.jpg\"" + remedy},
        {"a.png", "A.PNG", "\"a.png\" and \"A.PNG\" would both be saved as \"a.jpg\"" + remedy},
        {"x.webp", "x.avif", "\"x.webp\" and \"x.avif\" would both be saved as \"x.jpg\"" + remedy},
        {"IMG_2.heic", "IMG_2.heic", "Two of the pictures are called \"IMG_2.heic\"" + remedy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Rig rig;
        // Apart, so that a system that ignores letter case keeps both.
        fs::create_directory(rig.folder / "one");
        fs::create_directory(rig.folder / "two");
        rig.Load({rig.Copy(kCanon, std::string("one/") + c.first),
                  rig.Copy(kCmyk, std::string("two/") + c.second)});
        rig.presenter.ShrinkAllClicked();

        ASSERT_FALSE(rig.platform.messageBoxes.shown.empty());
        EXPECT_EQ(rig.platform.messageBoxes.shown.back().text, c.said);
        EXPECT_TRUE(rig.platform.dialog.folderStarts.empty());
        EXPECT_TRUE(rig.platform.editors.started.empty());
    }
}

// Names in any letters, from the command line and from Add..., are shown and
// written as they are, and the folder suggested is beside them.
TEST(SeveralPresenter, NamesInAnyLettersAreShownAndWrittenAsTheyAre) {
    Rig rig;
    const std::string summer = "17 \u00C9t\u00E9 \u00E0 Paris.jpg";
    const std::string photo = "\u5199\u771F 1.jpg";
    const std::string folder = rig.folder / "\u00C9t\u00E9 2026";
    fs::create_directory(PathOf(folder));
    rig.Load({rig.Copy(kCanon, "\u00C9t\u00E9 2026/" + summer)});
    rig.platform.dialog.manyAnswers.push_back({rig.Copy(kOlympus, "\u00C9t\u00E9 2026/" + photo)});
    rig.presenter.AddClicked();
    rig.platform.work.FinishAll();
    rig.Predict();
    ASSERT_EQ(rig.view.rows.size(), 2u);
    EXPECT_EQ(rig.view.rows[0].cells[0].text, summer);
    EXPECT_EQ(rig.view.rows[1].cells[0].text, photo);

    const std::string suggested = In(folder, "Smaller pictures");
    rig.platform.dialog.folderAnswers.push_back(suggested);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    EXPECT_TRUE(rig.Has("FolderDialog " + suggested));
    std::set<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(suggested)))
        written.insert(Utf8(entry.path().filename()));
    EXPECT_EQ(written, (std::set<std::string>{summer, photo}));
}

// The dialog may spell the suggested folder its own way: the folder made for
// the suggestion stays for the pictures.
TEST(SeveralPresenter, TheSuggestedFolderStaysHoweverTheDialogSpellsIt) {
    Rig rig;
    rig.Load({rig.Copy(kCanon)});
    const std::string suggested = (rig.folder / "Smaller pictures");
    rig.platform.dialog.folderAnswers.push_back(suggested + "/");
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    EXPECT_TRUE(fs::exists(suggested + "/" + kCanon));
}

// Files of those names already there: one question says how many, and what
// is replaced goes to the trash. A folder made for the suggestion and not
// chosen is taken away again.
TEST(SeveralPresenter, OneQuestionBeforeReplacingAndReplacedFilesGoToTheTrash) {
    Rig rig;
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus)});
    const std::string chosen = (rig.folder / "out");
    fs::create_directory(chosen);
    fs::copy_file(Photo(kCmyk), chosen + "/" + kCanon);
    fs::copy_file(Photo(kCmyk), chosen + "/" + kOlympus);

    rig.platform.dialog.folderAnswers = {chosen, chosen};
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    EXPECT_FALSE(fs::exists((rig.folder / "Smaller pictures")));
    EXPECT_EQ(rig.platform.messageBoxes.shown.back().text,
              "2 files in \"" + chosen +
                  "\" have the names of these pictures.\n\nReplace them? What is replaced goes "
                  "to the trash, from where it can be restored.");
    EXPECT_TRUE(rig.platform.editors.started.empty());
    EXPECT_EQ(fs::file_size(chosen + "/" + kCanon), fs::file_size(Photo(kCmyk)));

    rig.platform.messageBoxes.answers = {MessageAnswer::Yes, MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    EXPECT_TRUE(rig.Has("Trash " + In(chosen, kCanon)));
    EXPECT_TRUE(rig.Has("Trash " + In(chosen, kOlympus)));
    EXPECT_EQ(fs::file_size(chosen + "/" + kCanon), fs::file_size(Photo(kCanon)));
}

// Cancel ends the editors at work: the pictures finished stay, nothing half
// written is left in the folder or in the scratch folders.
TEST(SeveralPresenter, CancelKeepsTheFinishedPicturesAndNoPartialOnes) {
    Rig rig;
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus), rig.Copy(kCmyk)});
    rig.platform.editors.autoAnswer = false;
    const std::string suggested = (rig.folder / "Smaller pictures");
    rig.platform.dialog.folderAnswers.push_back(suggested);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    ASSERT_EQ(rig.platform.editors.started.size(), 2u) << "one editor per core";
    EXPECT_TRUE(rig.view.visible["cmdCancel"]);
    EXPECT_FALSE(rig.view.enabled["cmdShrinkAll"]);

    // The first editor finishes its picture; the second is saving when cancelled.
    FakeEditorChannel& first = *rig.platform.editors.started[0];
    while (first.running && first.records.size() <= std::size_t(kSavedStep) &&
           rig.platform.editors.started.size() == 2)
        first.Reply("ok");
    FakeEditorChannel& second = *rig.platform.editors.started[1];
    while (second.records.size() < std::size_t(kSavedStep))
        second.Reply("ok");
    rig.presenter.CancelClicked();

    EXPECT_TRUE(fs::exists(suggested + "/" + kCanon));
    EXPECT_FALSE(fs::exists(suggested + "/" + kOlympus));
    EXPECT_FALSE(fs::exists(suggested + "/" + kCmyk));
    for (const auto& entry : fs::recursive_directory_iterator(rig.work.path()))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    for (const auto& editor : rig.platform.editors.started)
        EXPECT_FALSE(editor->running);
    EXPECT_EQ(rig.platform.messageBoxes.shown.back().text,
              "Cancelled. 1 picture was saved in \"" + suggested +
                  "\".\n\n2 pictures were not shrunk, because Shrink All was cancelled:\n" +
                  kOlympus + "\n" + kCmyk + "\n\nOpen the folder?");
    EXPECT_FALSE(rig.view.visible["cmdCancel"]);
    EXPECT_TRUE(rig.view.enabled["cmdShrinkAll"]);

    // Send All says which pictures it does not have before it sends the rest.
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.SendAllClicked();
    EXPECT_EQ(rig.platform.messageBoxes.shown.back().text,
              "Only 1 of the 3 pictures were shrunk, so the message would be without these:\n" +
                  kOlympus + "\n" + kCmyk + "\n\nSend the 1 shrunk picture anyway?");
    EXPECT_FALSE(rig.Has("Mail " + In(suggested, kCanon)));
    rig.platform.messageBoxes.answers = {MessageAnswer::Yes};
    rig.presenter.SendAllClicked();
    EXPECT_TRUE(rig.Has("Mail " + In(suggested, kCanon)));
}

// The attachments go in the table's order, whichever editor finished first;
// a mail program that cannot start leaves the status line saying so.
TEST(SeveralPresenter, SendAllAttachesInTheTablesOrderAndTellsAMailFailure) {
    Rig rig;
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus)});
    rig.platform.editors.autoAnswer = false;
    const std::string folder = rig.folder / "Smaller pictures";
    rig.platform.dialog.folderAnswers.push_back(folder);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    ASSERT_EQ(rig.platform.editors.started.size(), 2u);
    // The second picture's editor finishes first.
    for (std::size_t editor : {1u, 0u}) {
        FakeEditorChannel& channel = *rig.platform.editors.started[editor];
        while (channel.running && channel.records.size() <= std::size_t(kSavedStep))
            channel.Reply("ok");
    }
    rig.presenter.SendAllClicked();
    EXPECT_TRUE(rig.Has("Mail " + In(folder, kCanon) + " " + In(folder, kOlympus)));
    EXPECT_EQ(rig.view.texts["lblProgress"],
              "Opening a new message with 2 pictures attached\u2026");
    rig.platform.fakeMail.fail("xdg-email is not installed");
    EXPECT_EQ(rig.view.texts["lblProgress"],
              "No mail program could be started: xdg-email is not installed");
}

// Longest side: a picture already within it keeps its own size (and is not
// enlarged); the limit finds the largest side whose message fits, and Shrink
// All types each picture's own size in pixels.
TEST(SeveralPresenter, ALongestSideFitsTwentyMixedPhotosAndLeavesSmallOnesAlone) {
    Rig rig(true);
    const std::string photos[] = {kCanon,
                                  kOlympus,
                                  kCmyk,
                                  "phone-4000x3000-orient3.jpg",
                                  "photo-5312x2988-prog-q85.jpg",
                                  "sony-2560x1600-prog422-q90.jpg"};
    std::vector<std::string> pictures;
    for (int i = 0; i < 20; ++i)
        pictures.push_back(rig.Copy(photos[i % 6], "photo-" + std::to_string(i) + ".jpg"));
    rig.Load(pictures);
    EXPECT_TRUE(rig.presenter.BySide());
    EXPECT_TRUE(rig.view.chosen["optSide"]);
    EXPECT_FALSE(rig.view.enabled["sldPercent"]);
    EXPECT_EQ(rig.presenter.Side(), 1600);

    // The message of every picture at a longest side of `side`: the longer
    // side at `side`, the other in proportion, a smaller picture as it is.
    const auto message = [&](int side) {
        std::vector<std::pair<std::string, std::int64_t>> all;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::string& name = photos[i % 6];
            const int w = std::stoi(name.substr(name.find('-') + 1));
            const int h = std::stoi(name.substr(name.find('x') + 1));
            const int longest = std::max(w, h);
            const auto scaled = [&](int length) {
                return longest <= side ? length
                                       : int((std::int64_t(length) * side + longest / 2) / longest);
            };
            all.emplace_back("photo-" + std::to_string(i) + ".jpg",
                             std::int64_t(scaled(w)) * scaled(h) / 10);
        }
        return Message(all);
    };
    const std::int64_t limit = 2'000'000;
    rig.TypeLimit("2");
    const int side = rig.presenter.Side();
    SCOPED_TRACE(side);
    EXPECT_LE(message(side), limit);
    EXPECT_GT(message(side + 1), limit);
    EXPECT_EQ(rig.view.texts["txtSide"], std::to_string(side));
    // Each round predicts every picture once: the canon photo's sizes count them.
    std::set<int> rounds;
    for (const auto& prediction : rig.platform.editors.predictions)
        if (prediction->picture == pictures[0])
            rounds.insert(prediction->target.width);
    EXPECT_LE(rounds.size(), 8u) << "the area rule should find the side in a few rounds";
    EXPECT_NE(rig.view.texts["lblTotal"].find("within 2 MB"), std::string::npos);
    // Both sides of the limit round to 2.00 MB, so the fit says them in bytes.
    EXPECT_EQ(rig.view.texts["lblFit"],
              "At a longest side of " + GroupedCount(side) + " pixels the message comes to " +
                  GroupedCount(message(side)) + " bytes, within 2 MB; at a longest side of " +
                  GroupedCount(side + 1) + " pixels it would come to " +
                  GroupedCount(message(side + 1)) + " bytes.");

    // The small picture is asked for at its own size, never more.
    for (const auto& prediction : rig.platform.editors.predictions) {
        ASSERT_TRUE(prediction->target.InPixels());
        if (prediction->picture.find("photo-2.jpg") != std::string::npos) {
            EXPECT_EQ(prediction->target, ShrinkTarget::Pixels(150, 103));
        }
    }
    // What was chosen is remembered, the seven thresholds' keys untouched.
    EXPECT_EQ(ReadSeveralSetting(rig.platform.settings(), SeveralSetting::SizeBy), "Side");
    EXPECT_EQ(ReadSeveralSetting(rig.platform.settings(), SeveralSetting::SizeLimit), "2");
    EXPECT_EQ(ReadSeveralSetting(rig.platform.settings(), SeveralSetting::LongestSide),
              std::to_string(side));

    // Shrink All types each picture's size in pixels into the resize dialog.
    const std::string folder = rig.folder / "Smaller pictures";
    rig.platform.dialog.folderAnswers.push_back(folder);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    ASSERT_EQ(rig.platform.editors.started.size(), 20u);
    const auto& canonKeys = rig.platform.editors.started[0]->records;
    EXPECT_EQ(canonKeys[5], "%x%h");
    EXPECT_EQ(canonKeys[6], std::to_string(std::min(side, 1920)));
    const auto& smallKeys = rig.platform.editors.started[2]->records;
    EXPECT_EQ(smallKeys[6], "150");
    EXPECT_EQ(smallKeys[8], "103");
}

TEST(SeveralPresenter, MegabytesAreRoundedAndLimitsReadBack) {
    const struct {
        std::int64_t bytes;
        const char* megabytes;
    } cases[] = {{738'919, "0.74 MB"}, {1'951'349, "1.95 MB"}, {2'640'213, "2.64 MB"},
                 {4'999, "0.00 MB"},   {5'000, "0.01 MB"},     {1'234'995'000, "1,235.00 MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(Megabytes(c.bytes), c.megabytes) << c.bytes;
    EXPECT_EQ(LimitLabel(2'000'000), "2 MB");
    EXPECT_EQ(LimitLabel(2'700'000), "2.7 MB");
    EXPECT_EQ(LimitLabel(1'000), "0.001 MB");
    EXPECT_EQ(GroupedCount(1'951'349), "1,951,349");
    EXPECT_EQ(GroupedCount(-1'000), "-1,000");
    EXPECT_EQ(GroupedCount(999), "999");
}

// The editors' scratch folders go with the window, with whatever the editors
// left in them: a prediction's file, and the picture a Shrink All stopped
// by the closing was saving.
TEST(SeveralPresenter, ClosedItLeavesNothingInTheWorkFolder) {
    Rig rig;
    {
        SeveralPresenter window{rig.view, rig.platform, rig.thresholds, 2};
        window.Load({rig.Copy(kCanon), rig.Copy(kOlympus), rig.Copy(kCmyk)});
        rig.platform.work.FinishAll();
        rig.Predict();
        for (const auto& prediction : rig.platform.editors.predictions) {
            pixcinch::testing::WriteBytes(In(prediction->scratchFolder, "prediction.jpg"), "x");
            pixcinch::testing::WriteBytes(In(prediction->scratchFolder, ".prediction.jpg.1a2b.tmp"),
                                          "x");
        }
        rig.platform.editors.autoAnswer = false;
        rig.platform.dialog.folderAnswers.push_back(rig.folder / "out");
        window.ShrinkAllClicked();
        FakeEditorChannel& editor = *rig.platform.editors.started.at(0);
        while (editor.records.size() < std::size_t(kSavedStep))
            editor.Reply("ok");
        ASSERT_FALSE(fs::is_empty(rig.work.path()));
    }
    EXPECT_TRUE(fs::is_empty(rig.work.path()));
}

// Copy offers nothing before Shrink All; then the selected rows' results
// (every row's when none is selected) go onto the clipboard as files, the
// first also as picture data, which the window's own scratch folder held.
TEST(SeveralPresenter, CopyTakesTheResultsShrinkAllWroteOfTheSelectedRows) {
    Rig rig;
    std::vector<std::string> scratch;
    rig.platform.editors.clipboardPictures = [&](const std::string&, const std::string& folder) {
        scratch.push_back(folder);
        pixcinch::testing::WriteBytes(In(folder, "clipboard.png"), "PNG");
        pixcinch::testing::WriteBytes(In(folder, "clipboard.dib"), "not a bitmap");
        return Result<std::string>(std::string("ok\n"));
    };
    rig.Load({rig.Copy(kCanon), rig.Copy(kOlympus), rig.Copy(kCmyk)});
    EXPECT_FALSE(rig.view.enabled["mnuEditCopy"]);
    rig.presenter.CopyClicked();
    ASSERT_EQ(rig.platform.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(rig.platform.messageBoxes.shown[0].text.rfind("There are no shrunk pictures", 0), 0u);

    const std::string out = rig.folder / "Smaller pictures";
    rig.platform.dialog.folderAnswers.push_back(out);
    rig.platform.messageBoxes.answers = {MessageAnswer::No};
    rig.presenter.ShrinkAllClicked();
    EXPECT_TRUE(rig.view.enabled["mnuEditCopy"]);

    rig.view.selected = {2, 0};
    rig.presenter.CopyClicked();
    rig.platform.work.FinishAll();
    ASSERT_TRUE(rig.platform.clip.pictures);
    EXPECT_EQ(rig.platform.clip.pictures->files,
              (std::vector<std::string>{In(out, kCmyk), In(out, kCanon)}));
    EXPECT_EQ(rig.platform.clip.pictures->jpeg, pixcinch::testing::ReadBytes(In(out, kCmyk)));
    EXPECT_EQ(rig.platform.clip.pictures->png, "PNG");
    EXPECT_EQ(rig.platform.clip.pictures->dib, "") << "a bitmap whose header lies is left out";
    ASSERT_EQ(scratch.size(), 1u);
    EXPECT_TRUE(fs::is_empty(PathOf(scratch[0])));

    rig.view.selected = {};
    rig.presenter.CopyClicked();
    rig.platform.work.FinishAll();
    EXPECT_EQ(rig.platform.clip.pictures->files.size(), 3u);
}

// Copied files join the list; picture data is kept in the window's work
// folder, each paste beside the last, and goes with the window.
TEST(SeveralPresenter, PasteAddsCopiedFilesAndKeptPictureData) {
    Rig rig;
    rig.Load({});
    rig.platform.clip.holding.files = {rig.Copy(kCanon), rig.Copy(kOlympus)};
    rig.presenter.PasteClicked();
    rig.platform.work.FinishAll();
    ASSERT_EQ(rig.view.rows.size(), 2u);

    const std::string jpeg = pixcinch::testing::ReadBytes(Photo(kCmyk));
    rig.platform.clip.holding = {{}, PastedType::Jpeg, jpeg};
    rig.presenter.PasteClicked();
    rig.presenter.PasteClicked();
    rig.platform.work.FinishAll();
    ASSERT_EQ(rig.view.rows.size(), 4u);
    EXPECT_EQ(rig.view.Row(2).substr(0, 23), "Pasted picture.jpg|150|");
    EXPECT_EQ(rig.view.Row(3).substr(0, 25), "Pasted picture 2.jpg|150|");

    rig.platform.clip.holding = {};
    rig.presenter.PasteClicked();
    EXPECT_EQ(
        rig.platform.messageBoxes.shown.back().text,
        "The clipboard holds no picture. Copy a picture or a picture file, then paste again.");
    EXPECT_EQ(rig.view.rows.size(), 4u);
}

}  // namespace

// A picture's name reads as spelled in its row, its tool tip and the
// messages that name it (markup as letters, an override written out, a
// right-to-left name isolated).
TEST(SeveralPresenter, NamesShowAsSpelledWhereverTheyAppear) {
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"markup", "holiday <u>underlined <font color=red>red.jpg",
         "holiday <u>underlined <font color=red>red.jpg"},
        {"override", "photo\u202Egpj.exe", "photo<U+202E>gpj.exe"},
        {"Hebrew", "\u05D7\u05D5\u05E4\u05E9\u05D4.jpg",
         "\u2068\u05D7\u05D5\u05E4\u05E9\u05D4.jpg\u2069"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Windows refuses '<' and '>' in a file's name, so no such file reaches it.
        if (pixcinch::testing::kSystemSeparator == '\\' && c.name.find('<') != std::string::npos)
            continue;
        Rig rig;
        const std::string picture = rig.Copy(kCmyk, c.name);
        fs::create_directory(rig.folder / "other");
        const std::string twin = rig.Copy(kCmyk, "other/" + c.name);
        rig.Load({picture, twin});

        ASSERT_EQ(rig.view.rows.size(), 2u);
        EXPECT_EQ(rig.view.rows[0].cells.at(0).text, c.shown);
        // The path in the tool tip is isolated as a whole.
        const bool isolated = c.shown.starts_with("\u2068");
        EXPECT_EQ(rig.view.rows[0].toolTip,
                  isolated ? "\u2068" + picture + "\u2069" : rig.folder / c.shown);
        rig.presenter.ShrinkAllClicked();
        ASSERT_FALSE(rig.platform.messageBoxes.shown.empty());
        EXPECT_EQ(rig.platform.messageBoxes.shown.back().text.rfind(
                      "Two of the pictures are called \"" + c.shown + "\"", 0),
                  0u)
            << rig.platform.messageBoxes.shown.back().text;
    }
}
