#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/automation/key_script_runner.h"
#include "core/platform/background.h"
#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"
#include "core/report/size_report.h"
#include "core/rules/indicator.h"
#include "core/windows/compare/compared_result.h"
#include "core/windows/main/picture_input.h"
#include "core/windows/main/start_state.h"
#include "core/windows/window_view.h"

namespace pixcinch {

struct Platform;
struct Thresholds;

// The open dialog's filter: every picture Pixcinch opens first, as the
// default (the endings of picture_input.h), then the classic "*.jpg" entry
// and every name a JPEG picture goes by.
inline constexpr const char* kOpenFileFilter =
    "Pictures (*.jpg *.jpeg *.jpe *.jfif *.heic *.heif *.hif *.png *.webp *.avif)|"
    "*.jpg;*.jpeg;*.jpe;*.jfif;*.heic;*.heif;*.hif;*.png;*.webp;*.avif|"
    "jpg files (*.jpg)|*.jpg|"
    "JPEG pictures (*.jpg *.jpeg *.jpe *.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif";

// The main window as its presenter needs it: besides texts and switches, the
// indicator circles and the slider.
class MainView : public WindowView {
public:
    // `why` explains the colour, e.g. "above 640 and up to 800".
    virtual void SetCircle(std::string_view circle, IndicatorColor color,
                           const std::string& why) = 0;
    virtual int SliderValue() const = 0;
    virtual void SetSliderValue(int value) = 0;
    virtual void SetVisible(std::string_view control, bool visible) = 0;
    virtual void SetToolTip(std::string_view control, const std::string& text) = 0;
    // A window in the background asks to be looked at.
    virtual void AskForAttention() = 0;
    // Opens the Shrink Several Pictures window with these pictures.
    virtual void OpenSeveral(const std::vector<std::string>& pictures) = 0;
    // Opens the Compare window, or brings it to the front; the window then
    // asks to follow this one (MainPresenter::FollowedBy).
    virtual void OpenCompare() = 0;
};

// The start-up window's state and its handlers, each in the order of its
// steps: Select File, Resize, Save As, Send by E-mail, and the slider that
// Configure's OK moves; beside the slider, what a run at its percentage
// would give. Pictures are measured off the event thread; the window stays
// usable meanwhile, and what depends on a measurement waits for it.
class MainPresenter {
public:
    MainPresenter(MainView& view, Platform& platform, Thresholds& thresholds);
    MainPresenter(const MainPresenter&) = delete;
    MainPresenter& operator=(const MainPresenter&) = delete;

    // Reads the settings, sets the slider and works out the fixed state.
    void Load();
    void SliderChanged(int value);
    void SelectFileClicked();
    // Works on the picture at `path` exactly as if it had been chosen with
    // Select File: from the command line, or dropped onto the window.
    void OpenPicture(const std::string& path);
    // Something was dropped onto the window: one JPEG picture is opened,
    // several files go to the Shrink Several Pictures window, anything else
    // is explained.
    void Dropped(const std::vector<DroppedItem>& items);
    // File > Shrink Several: the pictures chosen go to their own window.
    void ShrinkSeveralClicked();
    void ResizeClicked();
    void SaveAsClicked();
    void SendMailClicked();
    // Edit > Copy: the shrunk picture (once saved, the saved one) onto the
    // clipboard. Edit > Paste: a copied picture file, or picture data such as
    // a screenshot, opened as if it had been selected.
    void CopyClicked();
    void PasteClicked();
    void ExitClicked();
    // The window has closed, by Exit or its border: a run still going ends,
    // and a shrunk picture that was never saved goes with the window.
    void Closed();
    // Configure's OK has put a new percentage in force: the slider follows.
    void PercentApplied();
    // The Configure window has closed: new thresholds recolour a prediction.
    void ConfigureClosed();
    // View > Compare: the picture beside its result, once it is measured.
    void CompareClicked();
    // An open Compare window, told the picture and its result from now on;
    // nothing once it has closed.
    void FollowedBy(ResultFollower* follower);
    // A double-click on either preview.
    void PreviewDoubleClicked(std::string_view preview);

    // How long the slider must rest before its result is worked out.
    static constexpr int kPredictionPauseMs = 400;

    const MainWindowState& state() const { return m_state; }
    bool IsShrinking() const { return m_runner.IsRunning(); }

private:
    // The labels and circles of one column, by design name.
    struct Column {
        std::string_view width;
        std::string_view widthCircle;
        std::string_view height;
        std::string_view heightCircle;
        std::string_view fileSize;
        std::string_view fileSizeCircle;
        std::string_view preview;
    };
    static const Column kOriginal;
    static const Column kNew;
    // What follows a column's measuring: its report, or nothing when the
    // picture could not be measured (which the user has been told).
    using Measured = std::function<void(const std::optional<ColumnReport>& report)>;

    void SetSliderPercent(int percent);
    void PrepareOpenDialog();
    void UseChosenPicture();
    bool RemoveStaleWorkFile();
    bool StartResize();
    void ShowOriginalSize(std::function<void(bool measured)> then);
    void ShowNewSize(Measured shown);
    void FillColumn(const Column& column, const std::string& path, Measured then);
    void ClearColumn(const Column& column);
    void StartPreview(const Column& column, const std::string& path, const ColumnReport& report);
    void OnPreview(const Column& column, const std::string& name,
                   const Result<RgbPicture>& picture);
    std::unique_ptr<BackgroundTask>& MeasuringOf(const Column& column);
    void StopMeasuring(const Column& column);
    void SetProgress(const std::string& text);
    static std::string WithEnding(const std::string& path, char separator);
    std::optional<std::string> ChosenTarget();
    std::optional<std::string> JpegTarget(const std::string& typed);
    void SaveChosen(const std::string& current, const std::string& chosen);
    std::optional<std::string> CannotSaveAt(const std::string& target) const;
    bool SaveWorkFileTo(const std::string& target);
    void OnRunProgress(int step);
    void OnRunFinished(const RunOutcome& outcome);
    KeyScriptInputs ScriptInputs() const;
    void Tell(const std::string& text);
    std::string CopyTarget() const;
    void AllowCopy(bool allowed);

    void SchedulePrediction();
    void StartPrediction();
    void OnPrediction(int percent, const Result<PredictedRun>& result);
    void ShowPrediction();
    void HidePrediction();
    void FollowPrediction();
    void TellCompare(ComparedResult result);
    void ShowDetails(const std::optional<KeptDetails>& kept);

    MainView& m_view;
    Platform& m_platform;
    Thresholds& m_thresholds;
    // What of a photo's details its result keeps, as the settings say.
    DetailsRule m_details = DetailsRule::DateAndCamera;
    MainWindowState m_state;
    KeyScriptRunner m_runner;
    bool NotSaved = false;
    std::string m_savedPicture;  // what Send by E-mail attaches
    RunOutcome m_lastRun;
    std::string m_progress;  // what the status line says
    std::string m_progressBeforeMeasuring;

    // The predicted result at the slider's percentage: worked out a pause
    // after the slider stops, for the picture the Original column shows.
    std::unique_ptr<OneShotTimer> m_predictionPause;
    std::unique_ptr<PredictionJob> m_prediction;
    bool m_pictureMeasured = false;
    bool m_predictionShown = false;
    bool m_detailsShown = false;
    int m_predictedPercent = 0;
    std::optional<Result<PredictedRun>> m_predicted;  // empty while being worked out

    // What an open Compare window shows beside the picture: the newest of the
    // prediction and a run's result.
    ResultFollower* m_compare = nullptr;
    ComparedResult m_compared;
    int m_runPercent = 0;

    // Each column's measuring under way. A newer one replaces it, so the
    // answer about a picture no longer wanted never arrives.
    std::unique_ptr<BackgroundTask> m_measuringOriginal;
    std::unique_ptr<BackgroundTask> m_measuringNew;
    // Each column's preview being decoded; dropped with the column's numbers,
    // so a late answer about an older picture is never shown.
    std::unique_ptr<PixelJob> m_previewOriginal;
    std::unique_ptr<PixelJob> m_previewNew;
    std::unique_ptr<BackgroundTask> m_copying;
};

}  // namespace pixcinch
