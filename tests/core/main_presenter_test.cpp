#include "core/windows/main/main_presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/automation/key_script.h"
#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "core/windows/dialogs/configure_presenter.h"
#include "fakes/journal.h"
#include "platform/posix/posix_file_system.h"
#include "support/measure_in_process.h"

using namespace pixcinch;
using namespace pixcinch::fakes;
namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string name = (fs::temp_directory_path() / "pixcinch-test-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            ADD_FAILURE() << "cannot make a temporary folder";
        m_path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

std::string Photo(const char* name) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    return std::string(photos ? photos : "tests/data/photos") + "/" + name;
}

class FakeMainView final : public RecordingView<MainView> {
public:
    using RecordingView::RecordingView;
    int slider = 0;

    void SetCircle(std::string_view circle, IndicatorColor color, const std::string& why) override {
        Expect(circle, {ControlKind::Circle});
        const char* names[] = {"unset", "green", "yellow", "red"};
        Record("Circle " + std::string(circle) + " " + names[int(color)] +
               (why.empty() ? "" : " " + why));
    }
    int SliderValue() const override { return slider; }
    void SetSliderValue(int value) override {
        Expect("Slider1", {ControlKind::Slider});
        slider = value;
        Record("Slider " + std::to_string(value));
    }
    void SetVisible(std::string_view control, bool on) override {
        Expect(control, {ControlKind::Label, ControlKind::Circle});
        visible[std::string(control)] = on;
    }
    std::map<std::string, bool, std::less<>> visible;
    void SetToolTip(std::string_view, const std::string&) override {}
    void AskForAttention() override {}
    void OpenSeveral(const std::vector<std::string>& pictures) override {
        std::string entry = "OpenSeveral";
        for (const std::string& picture : pictures)
            entry += " " + picture;
        Record(entry);
    }
    void OpenCompare() override { Record("OpenCompare"); }

    // The user drags the slider.
    void Slide(int value, MainPresenter& presenter) {
        slider = value;
        presenter.SliderChanged(value);
    }
};

void Copy(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The main window after start-up, with its work folder in a temporary folder.
struct Rig {
    Rig() {
        std::string folder = work.Path("");
        folder.pop_back();
        platform.env.workDirectory = folder;
        platform.editors.measure = test::MeasureInProcess;
        presenter.Load();
        journal.clear();
    }

    std::string WorkFile() const { return presenter.state().WorkFile; }

    // Chooses `path` in the open dialog and lets it be measured.
    void Select(const std::string& path) {
        platform.dialog.answers.push_back(path);
        presenter.SelectFileClicked();
        platform.work.FinishAll();
    }

    // Plays a whole run; the editor "saves" `result` as the work file, which
    // is then measured.
    void FinishRun(const std::string& result) {
        platform.fakeClock.Advance(kKeyStepCount * kStepIntervalMs);
        Copy(result, WorkFile());
        platform.fakeClock.Advance(kFinalDelayMs);
        platform.work.FinishAll();
    }

    // Whether the entries appear in the journal in this order, others between.
    ::testing::AssertionResult Saw(const Journal& entries) const {
        auto at = journal.begin();
        for (const std::string& entry : entries) {
            at = std::find(at, journal.end(), entry);
            if (at == journal.end())
                return ::testing::AssertionFailure() << "no \"" << entry << "\" in order";
        }
        return ::testing::AssertionSuccess();
    }
    bool Has(const std::string& entry) const {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }

    TempFolder work;
    Journal journal;
    FakeMainView view{MainWindowDesign(), journal};
    PosixFileSystem files;
    FakePlatform platform{files, &journal};
    Thresholds thresholds;
    MainPresenter presenter{view, platform, thresholds};
};

const std::string kCanon = Photo("canon-1920x1280-q98.jpg");
const std::string kCmyk = Photo("cmyk-150x103-adobe.jpg");

}  // namespace

TEST(MainPresenter, LoadSetsTheSliderAndItsLabelFromTheSettings) {
    Rig rig;
    EXPECT_EQ(rig.view.slider, 50);
    EXPECT_EQ(rig.view.texts["lblSliderValue"], "50%");
    EXPECT_EQ(rig.WorkFile(), rig.work.Path("smaller.jpg"));
}

TEST(MainPresenter, SelectFileCancelledAtFirstChangesNothing) {
    Rig rig;
    rig.platform.dialog.answers.push_back(std::nullopt);
    rig.presenter.SelectFileClicked();

    EXPECT_FALSE(rig.Has("StartEditor"));
    EXPECT_EQ(rig.view.texts["lblFileName"], "");
    EXPECT_FALSE(rig.view.enabled["cmdResize"]);
    EXPECT_FALSE(rig.view.enabled["cmdSaveAs"]);
    EXPECT_FALSE(rig.view.enabled["mnuFileSaveAs"]);
}

// In step order: the stale work file goes before the dialog opens; then the
// name, the Original column, a run, and the commands that need a picture.
TEST(MainPresenter, SelectFileMeasuresThePictureAndStartsARun) {
    Rig rig;
    Copy(kCmyk, rig.WorkFile());
    bool staleWhenShown = true;
    rig.platform.dialog.onShow = [&] { staleWhenShown = fs::exists(rig.WorkFile()); };
    rig.Select(kCanon);

    EXPECT_FALSE(staleWhenShown);
    EXPECT_TRUE(rig.Saw({"OpenDialog", "SetText lblFileName " + kCanon, "SetText lblWidth 1920",
                         "Circle Shape4 red above 800", "SetText lblHeight 1280",
                         "Circle Shape5 red above 600", "StartEditor", "Enable cmdResize",
                         "Enable cmdSaveAs", "Enable mnuFileSaveAs"}));
    EXPECT_EQ(rig.platform.dialog.Filter().rfind("Pictures (*.jpg *.jpeg *.jpe *.jfif *.heic", 0),
              0u);
}

TEST(MainPresenter, SelectFileOfAnUnreadablePictureSaysSoAndStartsNothing) {
    Rig rig;
    const std::string text = rig.work.Path("notes.jpg");
    std::ofstream(text) << "not a picture";
    rig.Select(text);

    ASSERT_EQ(rig.platform.messageBoxes.shown.size(), 1u);
    EXPECT_NE(rig.platform.messageBoxes.shown[0].text.find("notes.jpg"), std::string::npos);
    EXPECT_FALSE(rig.Has("StartEditor"));
    EXPECT_FALSE(rig.view.enabled["cmdResize"]);
    EXPECT_EQ(rig.view.texts["lblProgress"], "");
}

// A drop of one JPEG picture opens it as Select File would; several go to
// the Shrink Several Pictures window, and the current picture stays.
TEST(MainPresenter, ADropOpensOnePictureOrHandsSeveralOn) {
    Rig rig;
    rig.presenter.Dropped({{true, kCanon}, {true, kCmyk}});
    EXPECT_EQ(rig.journal, Journal{"OpenSeveral " + kCanon + " " + kCmyk});
    EXPECT_EQ(rig.platform.dialog.FileName(), "");

    rig.journal.clear();
    rig.presenter.Dropped({{true, kCanon}});
    rig.platform.work.FinishAll();
    EXPECT_TRUE(rig.Saw({"SetText lblFileName " + kCanon, "SetText lblWidth 1920", "StartEditor"}));
    EXPECT_FALSE(rig.Has("OpenDialog"));
    EXPECT_EQ(rig.platform.dialog.FileName(), kCanon);
}

// Resize types the slider's percentage in both steps, leaves the Original
// column alone, and fills the New column only when the run has ended.
TEST(MainPresenter, ResizeRunsAtTheSlidersPercentage) {
    Rig rig;
    rig.Select(kCanon);
    rig.FinishRun(kCmyk);
    rig.view.Slide(30, rig.presenter);
    rig.journal.clear();

    rig.presenter.ResizeClicked();
    ASSERT_EQ(rig.platform.editors.started.size(), 2u);
    rig.platform.fakeClock.Advance(kKeyStepCount * kStepIntervalMs);
    const std::vector<std::string>& records = rig.platform.editors.started[1]->records;
    ASSERT_GE(records.size(), 9u);
    EXPECT_EQ(records[6], "30");
    EXPECT_EQ(records[8], "30");
    EXPECT_FALSE(rig.Has("SetText lblWidthAfter 150"));

    Copy(kCmyk, rig.WorkFile());
    rig.platform.fakeClock.Advance(kFinalDelayMs);
    rig.platform.work.FinishAll();
    EXPECT_TRUE(rig.Saw({"SetText lblWidthAfter 150", "Circle Shape1 green up to 640",
                         "SetText lblHeightAfter 103"}));
    EXPECT_FALSE(rig.Has("SetText lblWidth 1920"));
    EXPECT_TRUE(rig.view.enabled["cmdSaveAs"]);
}

// A trash that refuses the old picture: the question and the status line
// call it by the name its system gives it.
TEST(MainPresenter, AReplaceWithoutTheTrashNamesThatTrash) {
    struct RefusingBin final : Trash {
        Result<std::string> KeepInTrash(const std::string&) override {
            return Status::Failure("the bin is full");
        }
        void Withdraw(const std::string&) override {}
        std::string Name() const override { return "the Recycle Bin"; }
    } bin;
    Rig rig;
    rig.platform.trashInUse = &bin;
    const std::string original = rig.work.Path("photo.jpg");
    Copy(kCanon, original);
    rig.Select(original);
    rig.FinishRun(kCmyk);

    rig.platform.dialog.answers.push_back(original);
    rig.platform.messageBoxes.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    rig.presenter.SaveAsClicked();
    rig.platform.work.FinishAll();

    ASSERT_EQ(rig.platform.messageBoxes.shown.size(), 2u);
    EXPECT_EQ(rig.platform.messageBoxes.shown[1].text,
              "The file to be replaced cannot be put in the Recycle Bin, so it could not be "
              "brought back afterwards.\n\nthe bin is full\n\nReplace it anyway?");
    EXPECT_EQ(rig.view.texts["lblProgress"],
              "The old picture was replaced without a copy in the Recycle Bin.");
    EXPECT_EQ(fs::file_size(original), fs::file_size(kCmyk));
}

// Saving over the original asks first; Yes replaces it and measures the saved
// picture into the Original column; No keeps the work file and the button.
TEST(MainPresenter, SaveAsOverTheOriginalAsksFirst) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Rig rig;
        const std::string original = rig.work.Path("photo.jpg");
        Copy(kCanon, original);
        rig.Select(original);
        rig.FinishRun(kCmyk);
        rig.journal.clear();

        rig.platform.dialog.answers.push_back(original);
        rig.platform.messageBoxes.answers.push_back(yes ? MessageAnswer::Yes : MessageAnswer::No);
        rig.presenter.SaveAsClicked();
        rig.platform.work.FinishAll();

        ASSERT_GE(rig.platform.messageBoxes.shown.size(), 1u);
        EXPECT_EQ(rig.platform.messageBoxes.shown[0].text, "Overwrite existing file?");
        EXPECT_EQ(rig.platform.messageBoxes.shown[0].title, "Overwrite original");
        EXPECT_EQ(rig.platform.messageBoxes.shown[0].code,
                  MessageCode::YesNo | MessageCode::Critical);
        if (yes) {
            EXPECT_TRUE(rig.Saw({"SaveDialog", "Message Overwrite existing file?",
                                 "Trash " + original, "SetText lblFileName " + original,
                                 "SetText lblWidth 150", "Disable cmdSaveAs"}));
            EXPECT_FALSE(fs::exists(rig.WorkFile()));
            EXPECT_EQ(fs::file_size(original), fs::file_size(kCmyk));
            EXPECT_TRUE(rig.view.enabled["mnuFileSaveAs"]);
            EXPECT_TRUE(rig.view.enabled["cmdResize"]);
            // What the status line said before the measuring shows again.
            EXPECT_EQ(rig.view.texts["lblProgress"],
                      "The old picture is in the trash: " + original + ".trashed");
        } else {
            EXPECT_TRUE(rig.Saw({"Message Overwrite existing file?", "Message File not saved!"}));
            EXPECT_TRUE(fs::exists(rig.WorkFile()));
            EXPECT_EQ(fs::file_size(original), fs::file_size(kCanon));
            EXPECT_TRUE(rig.view.enabled["cmdSaveAs"]);
            EXPECT_FALSE(rig.Has("SetText lblFileName " + original));
        }
    }
}

// A name typed without an ending is saved with ".jpg", one with any ending
// as typed; a file under the bare name is not the one asked about.
TEST(MainPresenter, SaveAsGivesANameWithoutAnEndingJpg) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"holiday", "holiday.jpg"},         {"holiday.", "holiday.jpg"},
        {".holiday", ".holiday.jpg"},       {"holiday.JPEG", "holiday.JPEG"},
        {"holiday.bmp", "holiday.bmp"},     {"v1.2/holiday", "v1.2/holiday.jpg"},
        {"Été à Paris", "Été à Paris.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Rig rig;
        fs::create_directory(rig.work.Path("v1.2"));
        Copy(kCanon, rig.work.Path("holiday"));
        rig.Select(kCanon);
        rig.FinishRun(kCmyk);
        rig.platform.dialog.answers.push_back(rig.work.Path(c.typed));
        rig.presenter.SaveAsClicked();
        rig.platform.work.FinishAll();

        const std::string saved = rig.work.Path(c.saved);
        EXPECT_TRUE(rig.platform.messageBoxes.shown.empty());
        EXPECT_EQ(fs::file_size(saved), fs::file_size(kCmyk));
        EXPECT_EQ(fs::file_size(rig.work.Path("holiday")), fs::file_size(kCanon));
        EXPECT_EQ(rig.view.texts["lblFileName"], saved);
        EXPECT_EQ(rig.platform.dialog.FileName(), saved);
    }
}

// The result is a JPEG, so the dialog offers the picture's own name with a
// JPEG ending, in its folder; Cancel leaves the picture as it was.
TEST(MainPresenter, SaveAsOffersThePicturesNameAsAJpeg) {
    const struct {
        const char* picture;
        const char* offered;
    } cases[] = {
        {"IMG_1234.HEIC", "IMG_1234.jpg"},
        {"shot.png", "shot.jpg"},
        {"photo.JPG", "photo.JPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        Rig rig;
        // A JPEG under the other name stands for what its decoder reads.
        const std::string picture = rig.work.Path(c.picture);
        Copy(kCanon, picture);
        rig.Select(picture);
        rig.FinishRun(kCmyk);
        std::string offered;
        rig.platform.dialog.onShow = [&] { offered = rig.platform.dialog.FileName(); };
        rig.presenter.SaveAsClicked();

        EXPECT_EQ(offered, rig.work.Path(c.offered));
        EXPECT_EQ(rig.platform.dialog.FileName(), picture);
        EXPECT_EQ(rig.view.texts["lblFileName"], picture);
        EXPECT_TRUE(rig.view.enabled["cmdSaveAs"]);
    }
}

// A name typed with another kind of picture's ending would hold a JPEG under
// that name: the JPEG name is offered instead, and No saves nothing.
TEST(MainPresenter, SaveAsOffersAJpegNameForAnotherPicturesEnding) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Rig rig;
        const std::string picture = rig.work.Path("IMG_1234.HEIC");
        Copy(kCanon, picture);
        rig.Select(picture);
        rig.FinishRun(kCmyk);
        rig.platform.dialog.answers.push_back(picture);
        rig.platform.messageBoxes.answers.push_back(yes ? MessageAnswer::Yes : MessageAnswer::No);
        rig.presenter.SaveAsClicked();
        rig.platform.work.FinishAll();

        const std::string jpeg = rig.work.Path("IMG_1234.jpg");
        ASSERT_GE(rig.platform.messageBoxes.shown.size(), 1u);
        EXPECT_EQ(rig.platform.messageBoxes.shown[0].text,
                  "Pixcinch saves pictures as JPEG, so \"" + picture +
                      "\" would hold a JPEG under another kind of picture's name.\n\nSave it as "
                      "\"" +
                      jpeg + "\" instead?");
        EXPECT_EQ(rig.platform.messageBoxes.shown[0].code,
                  MessageCode::YesNo | MessageCode::Exclamation);
        // The picture under its own name is never touched.
        EXPECT_EQ(fs::file_size(picture), fs::file_size(kCanon));
        if (yes) {
            EXPECT_EQ(rig.platform.messageBoxes.shown.size(), 1u);
            EXPECT_EQ(fs::file_size(jpeg), fs::file_size(kCmyk));
            EXPECT_EQ(rig.view.texts["lblFileName"], jpeg);
            EXPECT_EQ(rig.platform.dialog.FileName(), jpeg);
        } else {
            EXPECT_TRUE(rig.Saw({"Message File not saved!"}));
            EXPECT_FALSE(fs::exists(jpeg));
            EXPECT_TRUE(fs::exists(rig.WorkFile()));
            EXPECT_EQ(rig.platform.dialog.FileName(), picture);
            EXPECT_TRUE(rig.view.enabled["cmdSaveAs"]);
        }
    }
}

// Where the name with its ending is taken, the question is about that file.
TEST(MainPresenter, SaveAsAsksAboutTheNameWithItsEnding) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Rig rig;
        const std::string taken = rig.work.Path("holiday.jpg");
        Copy(kCanon, taken);
        rig.Select(kCanon);
        rig.FinishRun(kCmyk);
        rig.platform.dialog.answers.push_back(rig.work.Path("holiday"));
        rig.platform.messageBoxes.answers.push_back(yes ? MessageAnswer::Yes : MessageAnswer::No);
        rig.presenter.SaveAsClicked();
        rig.platform.work.FinishAll();

        EXPECT_TRUE(rig.Saw({"Message Overwrite existing file?"}));
        EXPECT_EQ(rig.Has("Trash " + taken), yes);
        EXPECT_EQ(fs::file_size(taken), fs::file_size(yes ? kCmyk : kCanon));
        EXPECT_FALSE(fs::exists(rig.work.Path("holiday")));
        EXPECT_EQ(rig.platform.dialog.FileName(), yes ? taken : kCanon);
    }
}

// Declining to overwrite another picture changes nothing: the window's
// picture, its columns, the work file and the prediction stay, and the next
// Resize and prediction work on the picture shown, not on the declined name.
TEST(MainPresenter, DecliningToOverwriteLeavesEverythingAsItWas) {
    Rig rig;
    const std::string other = rig.work.Path("prog.jpg");
    Copy(kCmyk, other);
    rig.Select(kCanon);
    rig.FinishRun(kCmyk);
    rig.platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
    const size_t predictions = rig.platform.editors.predictions.size();
    rig.journal.clear();

    rig.platform.dialog.answers.push_back(other);
    rig.platform.messageBoxes.answers.push_back(MessageAnswer::No);
    rig.presenter.SaveAsClicked();
    rig.platform.work.FinishAll();
    rig.platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);

    EXPECT_TRUE(rig.Saw({"Message Overwrite existing file?", "Message File not saved!"}));
    EXPECT_EQ(rig.platform.dialog.FileName(), kCanon);
    EXPECT_TRUE(fs::exists(rig.WorkFile()));
    EXPECT_EQ(fs::file_size(other), fs::file_size(kCmyk));
    EXPECT_EQ(rig.view.texts["lblFileName"], kCanon);
    EXPECT_EQ(rig.view.texts["lblWidth"], "1920");
    EXPECT_EQ(rig.view.texts["lblWidthAfter"], "150");
    EXPECT_TRUE(rig.view.enabled["cmdSaveAs"]);
    EXPECT_EQ(rig.platform.editors.predictions.size(), predictions);

    rig.presenter.ResizeClicked();
    rig.platform.fakeClock.Advance(kKeyStepCount * kStepIntervalMs);
    const std::vector<std::string> records = rig.platform.editors.records();
    EXPECT_NE(std::find(records.begin(), records.end(), kCanon), records.end());
    EXPECT_EQ(std::find(records.begin(), records.end(), other), records.end());
}

// The status line says what became of the picture: where a plain Save As
// put it, nothing of a mail hand-over that failed, and why new limits do not
// recolour the sizes already shown.
TEST(MainPresenter, TheStatusLineSaysWhatBecameOfThePicture) {
    Rig rig;
    rig.Select(kCanon);
    rig.FinishRun(kCmyk);
    const std::string saved = rig.work.Path("small.jpg");
    rig.platform.dialog.answers.push_back(saved);
    rig.presenter.SaveAsClicked();
    rig.platform.work.FinishAll();
    EXPECT_EQ(
        rig.view.texts["lblProgress"],
        "Saved: " + saved + ", " + GroupedCount(std::int64_t(fs::file_size(kCmyk))) + " bytes");

    rig.presenter.SendMailClicked();
    EXPECT_NE(rig.view.texts["lblProgress"], "");
    ASSERT_TRUE(rig.platform.fakeMail.fail);
    rig.platform.fakeMail.fail("xdg-email is missing");
    EXPECT_EQ(rig.view.texts["lblProgress"], "");
    EXPECT_NE(rig.platform.messageBoxes.shown.back().text.find("xdg-email is missing"),
              std::string::npos);

    rig.thresholds.GreenWidth = 2000;
    rig.presenter.PercentApplied();
    EXPECT_EQ(rig.view.texts["lblProgress"],
              "The new limits colour the prediction and the next measurement; the sizes shown "
              "keep their colours.");
    EXPECT_FALSE(rig.Has("Circle Shape4 green up to 2000"));
}

// A shrunk picture that was never saved goes when the window closes; the
// pictures the user has stay.
TEST(MainPresenter, ClosingRemovesAnUnsavedResultOnly) {
    Rig rig;
    const std::string photo = rig.work.Path("photo.jpg");
    Copy(kCanon, photo);
    rig.Select(photo);
    rig.FinishRun(kCmyk);
    ASSERT_TRUE(fs::exists(rig.WorkFile()));
    rig.presenter.Closed();
    EXPECT_FALSE(fs::exists(rig.WorkFile()));
    EXPECT_EQ(fs::file_size(photo), fs::file_size(kCanon));
}

TEST(MainPresenter, SaveAsCancelledChangesNothing) {
    Rig rig;
    rig.Select(kCanon);
    rig.FinishRun(kCmyk);
    rig.journal.clear();

    rig.presenter.SaveAsClicked();  // the dialog answers Cancel
    EXPECT_EQ(rig.journal, (Journal{"SetText lblProgress ", "SaveDialog"}));
    EXPECT_TRUE(fs::exists(rig.WorkFile()));
    EXPECT_EQ(rig.platform.dialog.FileName(), kCanon);
    EXPECT_FALSE(rig.platform.dialog.CancelError());
}

// Configure's OK moves the main window's slider to the percentage now in
// force and its label with it.
TEST(MainPresenter, ConfigureOkMovesTheSlider) {
    Rig rig;
    RecordingConfigureView configureView(ConfigureWindowDesign(), rig.journal);
    ConfigurePresenter configure(configureView, rig.thresholds, rig.platform.store,
                                 rig.platform.messageBoxes,
                                 [&] { rig.presenter.PercentApplied(); });
    configure.Load();
    configureView.Type("txtResize", "30");
    rig.journal.clear();
    configure.OkClicked();

    EXPECT_TRUE(rig.Saw({"Slider 30", "SetText lblSliderValue 30%", "Close confirmed"}));
    EXPECT_EQ(rig.platform.store.values["Pixcinch/Resize/Percent"], "30");
}

// Beside the prediction, what the result keeps of the photo's details; a
// change of the details settings predicts again under the new rule, and the
// run's editor is started under it.
TEST(MainPresenter, ThePredictionSaysWhatDetailsLeaveUnderTheRuleInForce) {
    Rig rig;
    rig.Select(kCanon);
    rig.platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
    auto& predictions = rig.platform.editors.predictions;
    ASSERT_EQ(predictions.size(), 1u);
    EXPECT_EQ(predictions[0]->details, DetailsRule::DateAndCamera);
    predictions[0]->done(PredictedRun{960, 640, 25907, KeptDetails{true, true, false}});
    EXPECT_EQ(rig.view.texts["lblDetails"], "Date and camera kept; location removed");
    EXPECT_TRUE(rig.view.visible["lblDetails"]);

    rig.platform.store.values["Pixcinch/Details/RemoveAll"] = "1";
    rig.presenter.ConfigureClosed();
    EXPECT_FALSE(rig.view.visible["lblDetails"]);
    rig.platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
    ASSERT_EQ(predictions.size(), 2u);
    EXPECT_EQ(predictions[1]->details, DetailsRule::Nothing);
    predictions[1]->done(PredictedRun{960, 640, 25767, KeptDetails{}});
    EXPECT_EQ(rig.view.texts["lblDetails"], "All details removed");

    // An older editor that says nothing of the details shows no line.
    rig.presenter.SliderChanged(30);
    rig.platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
    predictions.back()->done(PredictedRun{576, 384, 9000, std::nullopt});
    EXPECT_FALSE(rig.view.visible["lblDetails"]);

    rig.presenter.ResizeClicked();
    ASSERT_FALSE(rig.platform.editors.startedRules.empty());
    EXPECT_EQ(rig.platform.editors.startedRules.back(), DetailsRule::Nothing);
}

// Measuring runs off the window's thread: meanwhile the window says so and
// stays usable, and the run waits for the picture to be measured.
TEST(MainPresenter, MeasuringLeavesTheWindowUsableAndTheRunWaitsForIt) {
    Rig rig;
    rig.platform.dialog.answers.push_back(kCanon);
    rig.presenter.SelectFileClicked();

    EXPECT_EQ(rig.view.texts["lblFileName"], kCanon);
    EXPECT_EQ(rig.view.texts["lblProgress"], "Measuring the picture...");
    EXPECT_EQ(rig.view.texts["lblWidth"], "");
    EXPECT_FALSE(rig.Has("StartEditor"));
    EXPECT_FALSE(rig.view.enabled["cmdResize"]);
    EXPECT_FALSE(rig.view.enabled["cmdSaveAs"]);
    rig.view.Slide(30, rig.presenter);
    EXPECT_EQ(rig.view.texts["lblSliderValue"], "30%");

    rig.platform.work.FinishAll();
    EXPECT_TRUE(rig.Saw({"SetText lblProgress Measuring the picture...", "SetText lblProgress ",
                         "SetText lblWidth 1920", "StartEditor", "Enable cmdResize"}));
    EXPECT_EQ(rig.view.texts["lblProgress"], "");
    rig.platform.fakeClock.Advance(kKeyStepCount * kStepIntervalMs);
    ASSERT_EQ(rig.platform.editors.started.size(), 1u);
    EXPECT_EQ(rig.platform.editors.started[0]->records[2], kCanon);
    EXPECT_EQ(rig.platform.editors.started[0]->records[6], "30");
}

// A picture chosen, dropped or named while another is still being measured
// wins, whichever measurement ends first.
TEST(MainPresenter, ANewerPictureWinsOverOneStillBeingMeasured) {
    for (const bool newerEndsFirst : {true, false}) {
        SCOPED_TRACE(newerEndsFirst ? "newer ends first" : "older ends first");
        Rig rig;
        rig.platform.dialog.answers.push_back(kCanon);
        rig.presenter.SelectFileClicked();
        rig.presenter.OpenPicture(kCmyk);
        ASSERT_EQ(rig.platform.work.Queued(), 2u);
        EXPECT_FALSE(rig.platform.work.Wanted(0));

        rig.platform.work.Finish(newerEndsFirst ? 1 : 0);
        rig.platform.work.FinishAll();
        EXPECT_EQ(rig.view.texts["lblFileName"], kCmyk);
        EXPECT_EQ(rig.view.texts["lblWidth"], "150");
        EXPECT_FALSE(rig.Has("SetText lblWidth 1920"));
        EXPECT_EQ(rig.view.texts["lblProgress"], "");
        ASSERT_EQ(rig.platform.editors.started.size(), 1u);
        rig.platform.fakeClock.Advance(kKeyStepCount * kStepIntervalMs);
        EXPECT_EQ(rig.platform.editors.started[0]->records[2], kCmyk);
    }
}

// The shrunk picture is measured off the window's thread too: Save As waits
// for it, Resize makes it moot, and the end of the run is told once it is in.
TEST(MainPresenter, TheShrunkPictureIsMeasuredBeforeItCanBeSaved) {
    Rig rig;
    rig.Select(kCanon);
    rig.platform.fakeClock.Advance(kKeyStepCount * kStepIntervalMs);
    Copy(kCmyk, rig.WorkFile());
    rig.platform.fakeClock.Advance(kFinalDelayMs);
    EXPECT_EQ(rig.view.texts["lblProgress"], "Measuring the picture...");
    EXPECT_EQ(rig.view.texts["lblWidthAfter"], "");

    rig.presenter.SaveAsClicked();
    ASSERT_EQ(rig.platform.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(rig.platform.messageBoxes.shown[0].text,
              "The picture is still being shrunk. Save it once the New Size column is filled.");
    EXPECT_FALSE(rig.Has("SaveDialog"));

    rig.presenter.ResizeClicked();  // a second run: the first one's picture is moot
    rig.platform.work.FinishAll();
    EXPECT_EQ(rig.view.texts["lblWidthAfter"], "");
    EXPECT_EQ(rig.view.texts["lblProgress"], "");

    rig.FinishRun(kCmyk);
    EXPECT_EQ(rig.view.texts["lblWidthAfter"], "150");
    EXPECT_EQ(rig.view.texts["lblProgress"], "Done: 150 \u00d7 103, " +
                                                 GroupedCount(std::int64_t(fs::file_size(kCmyk))) +
                                                 " bytes \u2014 Save As to keep it");
    EXPECT_EQ(rig.view.texts["lblWidth"], "1920");
}

// A file's name reads as spelled wherever the window puts it: markup is
// letters, a character that turns text round is written out, and a name in
// right-to-left letters is isolated from the words around it.
TEST(MainPresenter, NamesShowAsSpelledWhereverTheyAppear) {
    const std::string isolate = "\u2068";
    const std::string pop = "\u2069";
    const struct {
        const char* what;
        std::string name;
        std::string shown;
        bool isolated;
    } cases[] = {
        {"markup", "holiday <u>underlined <font color=red>red.jpg",
         "holiday <u>underlined <font color=red>red.jpg", false},
        {"override", "photo\u202Egpj.exe", "photo<U+202E>gpj.exe", false},
        {"Hebrew", "\u05D7\u05D5\u05E4\u05E9\u05D4 2.jpg", "\u05D7\u05D5\u05E4\u05E9\u05D4 2.jpg",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const auto shown = [&](const std::string& prefix) {
            const std::string path = rig.work.Path(prefix + c.shown);
            return c.isolated ? isolate + path + pop : path;
        };
        // Refused: the label and the message.
        std::ofstream(rig.work.Path(c.name)) << "not a picture";
        rig.Select(rig.work.Path(c.name));
        EXPECT_EQ(rig.view.texts["lblFileName"], shown(""));
        ASSERT_EQ(rig.platform.messageBoxes.shown.size(), 1u);
        EXPECT_EQ(rig.platform.messageBoxes.shown[0].text.rfind(
                      "\"" + shown("") + "\" cannot be measured.\n\n", 0),
                  0u)
            << rig.platform.messageBoxes.shown[0].text;

        // Saved under such a name: the status line, the label, the mail.
        rig.Select(kCanon);
        rig.FinishRun(kCmyk);
        rig.platform.dialog.answers.push_back(rig.work.Path("small " + c.name));
        rig.presenter.SaveAsClicked();
        rig.platform.work.FinishAll();
        EXPECT_EQ(rig.view.texts["lblProgress"].rfind("Saved: " + shown("small ") + ", ", 0), 0u)
            << rig.view.texts["lblProgress"];
        EXPECT_EQ(rig.view.texts["lblFileName"], shown("small "));
        rig.presenter.SendMailClicked();
        EXPECT_EQ(rig.view.texts["lblProgress"],
                  "Opening a new message with " + shown("small ") + " attached\u2026");

        // A folder of that name cannot be saved over.
        fs::create_directory(rig.work.Path("folder " + c.name));
        rig.Select(kCanon);
        rig.FinishRun(kCmyk);
        rig.platform.dialog.answers.push_back(rig.work.Path("folder " + c.name));
        rig.presenter.SaveAsClicked();
        EXPECT_EQ(rig.platform.messageBoxes.shown.back().text.rfind(
                      "\"" + shown("folder ") + "\" is a folder.", 0),
                  0u)
            << rig.platform.messageBoxes.shown.back().text;
    }
}

namespace {

struct RecordingFollower final : ResultFollower {
    std::vector<ComparedResult> told;
    void Follow(const ComparedResult& result) override { told.push_back(result); }
};

}  // namespace

// View > Compare waits for the picture to be measured; the window it opens
// is told the newest of the slider's prediction and a run's result, with
// the file that holds it.
TEST(MainPresenter, TheCompareWindowFollowsPredictionsAndRuns) {
    Rig rig;
    rig.presenter.CompareClicked();
    EXPECT_FALSE(rig.Has("OpenCompare"));
    rig.Select(kCanon);
    EXPECT_TRUE(rig.view.enabled["mnuViewCompare"]);
    rig.presenter.CompareClicked();
    EXPECT_TRUE(rig.Has("OpenCompare"));

    RecordingFollower compare;
    rig.presenter.FollowedBy(&compare);
    ASSERT_EQ(compare.told.size(), 1u);
    EXPECT_EQ(compare.told.back().original, kCanon);
    EXPECT_EQ(compare.told.back().kind, ComparedResult::Kind::Working);

    rig.view.Slide(40, rig.presenter);
    rig.platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
    ASSERT_FALSE(rig.platform.editors.predictions.empty());
    auto& prediction = *rig.platform.editors.predictions.back();
    prediction.done(PredictedRun{768, 512, 98765, {}});
    const ComparedResult& predicted = compare.told.back();
    EXPECT_EQ(predicted.kind, ComparedResult::Kind::Predicted);
    EXPECT_EQ(predicted.percent, 40);
    EXPECT_EQ(predicted.bytes, 98765);
    EXPECT_EQ(predicted.file, prediction.scratchFolder + "/prediction.jpg");

    rig.presenter.ResizeClicked();
    rig.FinishRun(kCmyk);
    EXPECT_EQ(compare.told.back().kind, ComparedResult::Kind::Shrunk);
    EXPECT_EQ(compare.told.back().file, rig.WorkFile());
    EXPECT_EQ(compare.told.back().percent, 40);

    rig.presenter.FollowedBy(nullptr);
    const std::size_t told = compare.told.size();
    rig.view.Slide(60, rig.presenter);
    EXPECT_EQ(compare.told.size(), told);
}

// --- The previews -------------------------------------------------------------------

// The editor is asked for the picture only once its numbers are shown, at
// the preview's room; what it answers is shown under a name that says what
// it is, and a preview that fails says why while the numbers stand.
TEST(MainPresenter, ThePictureIsPreviewedOnceMeasured) {
    struct Case {
        Result<RgbPicture> answer;
        std::string shown;
    } cases[] = {
        {FakePictureViewer::Grey(256, 171),
         "Picture imgOriginal 256x171 canon-1920x1280-q98.jpg as it is, 1920 \u00d7 1280"},
        {Status::Failure("The editor stopped."),
         "ClearPicture imgOriginal No preview\nThe editor stopped."},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.view.pictureRoom = {256, 192};
        rig.platform.dialog.answers.push_back(kCanon);
        rig.presenter.SelectFileClicked();
        EXPECT_TRUE(rig.platform.pictures.previews.empty()) << "asked before it was measured";
        rig.platform.work.FinishAll();

        ASSERT_EQ(rig.platform.pictures.previews.size(), 1u);
        const auto& preview = *rig.platform.pictures.previews[0];
        EXPECT_EQ(preview.picture, kCanon);
        EXPECT_EQ(preview.maxWidth, 256);
        EXPECT_EQ(preview.maxHeight, 192);
        preview.done(c.answer);
        EXPECT_TRUE(rig.Saw({"SetText lblWidth 1920", c.shown}));
        EXPECT_EQ(rig.view.texts["lblWidth"], "1920");
        EXPECT_TRUE(rig.view.enabled["cmdResize"]);
    }
}

// The shrunk picture is previewed from the work file once its column is
// filled; a new run, or a new picture, drops the job of the one before, so
// its late answer can never show beside the new numbers.
TEST(MainPresenter, ThePreviewsFollowTheRunAndThePicture) {
    Rig rig;
    rig.Select(kCanon);
    rig.FinishRun(kCmyk);
    auto& previews = rig.platform.pictures.previews;
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[1]->picture, rig.WorkFile());
    rig.journal.clear();
    previews[1]->done(FakePictureViewer::Grey(150, 103));
    EXPECT_EQ(rig.journal, Journal{"Picture imgResult 150x103 the shrunk picture, 150 \u00d7 103"});

    rig.journal.clear();
    rig.presenter.ResizeClicked();
    EXPECT_TRUE(previews[1]->cancelled);
    EXPECT_FALSE(previews[0]->cancelled);
    EXPECT_TRUE(rig.Has("ClearPicture imgResult"));
    EXPECT_FALSE(rig.Has("ClearPicture imgOriginal"));

    rig.journal.clear();
    rig.Select(kCmyk);
    EXPECT_TRUE(previews[0]->cancelled);
    EXPECT_TRUE(rig.Saw({"ClearPicture imgOriginal", "SetText lblWidth 150"}));
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_EQ(previews[2]->picture, kCmyk);
}

// --- Copy and Paste ---------------------------------------------------------------

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A DIB of one white pixel: its header, then one row padded to four bytes.
std::string OnePixelDib() {
    std::string dib(44, '\0');
    const unsigned char header[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    std::copy(std::begin(header), std::end(header), dib.begin());
    dib[40] = dib[41] = dib[42] = char(0xff);
    return dib;
}

// The editor's --png as it behaves: both files in the folder it is given.
Result<std::string> WritesClipboardFiles(const std::string&, const std::string& folder) {
    std::ofstream(folder + "/clipboard.png", std::ios::binary) << "PNG bytes";
    std::ofstream(folder + "/clipboard.dib", std::ios::binary) << OnePixelDib();
    return std::string("ok\n");
}

}  // namespace

// Copy waits for a result; it then goes over as the file, its own bytes and
// the editor's PNG and bitmap, which leave the work folder.
TEST(MainPresenter, CopyPutsTheResultOnTheClipboardOnceThereIsOne) {
    Rig rig;
    rig.platform.editors.clipboardPictures = WritesClipboardFiles;
    rig.Select(kCanon);
    EXPECT_FALSE(rig.view.enabled["mnuEditCopy"]);
    rig.presenter.CopyClicked();
    ASSERT_EQ(rig.platform.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(rig.platform.messageBoxes.shown[0].text.rfind("There is no shrunk picture", 0), 0u);

    rig.FinishRun(kCmyk);
    EXPECT_TRUE(rig.view.enabled["mnuEditCopy"]);
    rig.presenter.CopyClicked();
    EXPECT_FALSE(rig.platform.clip.pictures) << "the clipboard is filled off the event thread";
    rig.platform.work.FinishAll();

    ASSERT_TRUE(rig.platform.clip.pictures);
    const CopiedPictures& copied = *rig.platform.clip.pictures;
    EXPECT_EQ(copied.files, std::vector<std::string>{rig.WorkFile()});
    EXPECT_EQ(copied.jpeg, FileBytes(kCmyk));
    EXPECT_EQ(copied.png, "PNG bytes");
    EXPECT_EQ(copied.dib, OnePixelDib());
    EXPECT_FALSE(fs::exists(rig.work.Path("clipboard.png")));
    EXPECT_FALSE(fs::exists(rig.work.Path("clipboard.dib")));
    EXPECT_EQ(rig.view.texts["lblProgress"], "Copied: " + rig.WorkFile());

    // Once saved, the saved picture is the one copied.
    const std::string saved = rig.work.Path("saved.jpg");
    rig.platform.dialog.answers.push_back(saved);
    rig.presenter.SaveAsClicked();
    rig.platform.work.FinishAll();
    rig.presenter.CopyClicked();
    rig.platform.work.FinishAll();
    EXPECT_EQ(rig.platform.clip.pictures->files, std::vector<std::string>{saved});
}

// An editor that makes no PNG, or a bitmap whose header lies, still leaves
// the file and the JPEG on the clipboard, and the status line says so.
TEST(MainPresenter, CopyKeepsTheFileAndJpegWhenThePictureDataFails) {
    const struct {
        const char* name;
        std::function<Result<std::string>(const std::string&, const std::string&)> editor;
        bool said;
    } cases[] = {
        {"editor refuses",
         [](const std::string&, const std::string&) -> Result<std::string> {
             return std::string("error: the picture is damaged\n");
         },
         true},
        {"bitmap shorter than its header",
         [](const std::string& picture, const std::string& folder) {
             const Result<std::string> made = WritesClipboardFiles(picture, folder);
             fs::resize_file(folder + "/clipboard.dib", 43);
             return made;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.platform.editors.clipboardPictures = c.editor;
        rig.Select(kCanon);
        rig.FinishRun(kCmyk);
        rig.presenter.CopyClicked();
        rig.platform.work.FinishAll();
        ASSERT_TRUE(rig.platform.clip.pictures);
        EXPECT_EQ(rig.platform.clip.pictures->jpeg, FileBytes(kCmyk));
        EXPECT_TRUE(rig.platform.clip.pictures->dib.empty());
        EXPECT_EQ(rig.view.texts["lblProgress"].find("the picture is damaged") != std::string::npos,
                  c.said);
    }
}

// Picture data is written as it came into the work folder, named for its
// type, and measured there; copied files open as a drop does.
TEST(MainPresenter, PasteOpensPictureDataOrACopiedFile) {
    const std::string png = FileBytes(Photo("../png-webp/alpha.png"));
    const struct {
        const char* name;
        PastedType type;
        std::string bytes;
        const char* kept;
        std::string keptBytes;  // what the kept file starts with
    } cases[] = {
        {"png", PastedType::Png, png, "Pasted picture.png", png},
        {"jpeg", PastedType::Jpeg, FileBytes(kCanon), "Pasted picture.jpg", FileBytes(kCanon)},
        {"bitmap", PastedType::Dib, OnePixelDib(), "Pasted picture.bmp", "BM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.platform.clip.holding.type = c.type;
        rig.platform.clip.holding.bytes = c.bytes;
        rig.presenter.PasteClicked();
        rig.platform.work.FinishAll();
        const std::string kept = rig.work.Path(c.kept);
        EXPECT_EQ(FileBytes(kept).substr(0, c.keptBytes.size()), c.keptBytes);
        EXPECT_EQ(rig.platform.dialog.FileName(), kept);
        EXPECT_TRUE(rig.Has("SetText lblFileName " + kept));
        EXPECT_TRUE(rig.Has("StartEditor"));
    }

    Rig rig;
    rig.platform.clip.holding.files = {kCanon};
    rig.presenter.PasteClicked();
    rig.platform.work.FinishAll();
    EXPECT_TRUE(rig.Saw({"SetText lblFileName " + kCanon, "SetText lblWidth 1920", "StartEditor"}));
    rig.journal.clear();
    rig.platform.clip.holding.files = {kCanon, kCmyk};
    rig.presenter.PasteClicked();
    EXPECT_TRUE(rig.Saw({"OpenSeveral " + kCanon + " " + kCmyk}));
}

// A second paste replaces the first; the window's close takes the last.
TEST(MainPresenter, PastedPicturesGoWithTheNextPasteAndTheWindow) {
    Rig rig;
    rig.platform.clip.holding = {{}, PastedType::Png, FileBytes(Photo("../png-webp/alpha.png"))};
    rig.presenter.PasteClicked();
    rig.platform.work.FinishAll();
    rig.platform.clip.holding = {{}, PastedType::Jpeg, FileBytes(kCanon)};
    rig.presenter.PasteClicked();
    rig.platform.work.FinishAll();
    EXPECT_FALSE(fs::exists(rig.work.Path("Pasted picture.png")));
    ASSERT_TRUE(fs::exists(rig.work.Path("Pasted picture.jpg")));

    // Save As offers the name alone, not the private work folder.
    rig.FinishRun(kCmyk);
    std::string offered;
    rig.platform.dialog.onShow = [&] { offered = rig.platform.dialog.FileName(); };
    rig.platform.dialog.answers.push_back(std::nullopt);
    rig.presenter.SaveAsClicked();
    EXPECT_EQ(offered, "Pasted picture.jpg");

    rig.presenter.Closed();
    EXPECT_FALSE(fs::exists(rig.work.Path("Pasted picture.jpg")));
}

TEST(MainPresenter, PasteOfNoPictureSaysWhyAndOpensNothing) {
    ClipboardHolding tooLarge;
    tooLarge.type = PastedType::Png;
    tooLarge.tooLarge = true;
    ClipboardHolding lyingBitmap{{}, PastedType::Dib, OnePixelDib().substr(0, 43)};
    const struct {
        const char* name;
        ClipboardHolding holding;
        const char* said;
    } cases[] = {
        {"nothing",
         {},
         "The clipboard holds no picture. Copy a picture or a picture file, then "
         "paste again."},
        {"too large", tooLarge, "The picture on the clipboard is too large to paste."},
        {"bitmap shorter than its header", lyingBitmap,
         "The picture on the clipboard cannot be pasted: the bitmap is shorter than its header "
         "says."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.platform.clip.holding = c.holding;
        rig.presenter.PasteClicked();
        ASSERT_EQ(rig.platform.messageBoxes.shown.size(), 1u);
        EXPECT_EQ(rig.platform.messageBoxes.shown[0].text.rfind(c.said, 0), 0u);
        EXPECT_FALSE(rig.Has("StartEditor"));
        EXPECT_TRUE(fs::is_empty(rig.work.Path("")));

        // Nor does it end the run of the picture already open.
        rig.Select(kCanon);
        ASSERT_TRUE(rig.presenter.IsShrinking());
        rig.presenter.PasteClicked();
        EXPECT_TRUE(rig.presenter.IsShrinking());
        EXPECT_EQ(rig.platform.dialog.FileName(), kCanon);
    }
}
