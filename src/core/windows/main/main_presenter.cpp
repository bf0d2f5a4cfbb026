#include "core/windows/main/main_presenter.h"

#include <algorithm>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/platform.h"
#include "core/platform/shown_name.h"
#include "core/platform/utf8_path.h"
#include "core/rules/details_settings.h"
#include "core/rules/text_conversions.h"
#include "core/rules/thresholds.h"
#include "core/windows/clipboard_transfer.h"

namespace pixcinch {
namespace {

const std::string kMeasuringText = "Measuring the picture...";

}  // namespace

const MainPresenter::Column MainPresenter::kOriginal{
    "lblWidth", "Shape4", "lblHeight", "Shape5", "lblFileSize", "Shape6", "imgOriginal"};
const MainPresenter::Column MainPresenter::kNew{
    "lblWidthAfter",    "Shape1", "lblHeightAfter", "Shape2",
    "lblFileSizeAfter", "Shape3", "imgResult"};

MainPresenter::MainPresenter(MainView& view, Platform& platform, Thresholds& thresholds)
    : m_view(view),
      m_platform(platform),
      m_thresholds(thresholds),
      m_runner(platform.clock(), platform.editor(), [this] { return ScriptInputs(); }) {
    m_runner.SetProgressHandler([this](int step) { OnRunProgress(step); });
    m_runner.SetFinishedHandler([this](const RunOutcome& outcome) { OnRunFinished(outcome); });
    m_predictionPause = platform.clock().CreateTimer();
    m_predictionPause->SetHandler([this] { StartPrediction(); });
}

void MainPresenter::Load() {
    const std::vector<std::string> replaced = LoadThresholds(m_thresholds, m_platform.settings());
    m_details = ReadDetailsRule(m_platform.settings());
    m_platform.editor().SetDetailsRule(m_details);
    SetSliderPercent(m_thresholds.ResizePercent);
    m_state = ComputeStartState(m_platform.appInfo(), m_platform.environment());
    if (!replaced.empty()) {
        std::string text =
            "These stored settings are too large to use, so their default values apply (the "
            "stored text is left as it is):";
        for (const std::string& setting : replaced)
            text += "\n" + setting;
        m_platform.messages().ShowMessage(text, MessageCode::OkOnly | MessageCode::Exclamation);
    }
}

void MainPresenter::SetSliderPercent(int percent) {
    // A stored percentage outside the slider's range is brought into it.
    m_view.SetSliderValue(std::clamp(percent, kMinPercent, kMaxPercent));
    m_view.SetText("lblSliderValue", PercentLabel(m_view.SliderValue()));
}

void MainPresenter::SliderChanged(int value) {
    m_view.SetText("lblSliderValue", PercentLabel(value));
    SchedulePrediction();
}

void MainPresenter::PercentApplied() {
    SetSliderPercent(m_thresholds.ResizePercent);
    // Colours already measured stay as they were, so a number may now show
    // another colour in the prediction than in a column: say why.
    if (m_pictureMeasured)
        SetProgress(
            "The new limits colour the prediction and the next measurement; the sizes "
            "shown keep their colours.");
}

void MainPresenter::ConfigureClosed() {
    // Other details kept make another file: the prediction is worked out
    // anew, and the next run keeps what it says.
    if (const DetailsRule details = ReadDetailsRule(m_platform.settings()); details != m_details) {
        m_details = details;
        m_platform.editor().SetDetailsRule(details);
        if (m_predictionShown)
            SchedulePrediction();
        return;
    }
    // New thresholds recolour a prediction already shown.
    if (m_predicted && m_predictionShown)
        ShowPrediction();
}

void MainPresenter::ExitClicked() {
    m_view.Close(WindowView::Closing::Confirmed);
}

void MainPresenter::Closed() {
    m_runner.Stop();
    m_prediction.reset();
    if (!m_state.WorkFile.empty() && m_platform.files().FileExists(m_state.WorkFile))
        (void)m_platform.files().DeleteFile(m_state.WorkFile);
    if (!m_state.WorkFile.empty())
        (void)m_platform.files().RemoveFilesMatching(m_state.WorkDir, {kPastedPattern});
}

void MainPresenter::SetProgress(const std::string& text) {
    m_progress = text;
    m_view.SetText("lblProgress", text);
}

void MainPresenter::Tell(const std::string& text) {
    m_platform.messages().ShowMessage(text, MessageCode::OkOnly);
}

// --- The predicted result ---------------------------------------------------------

namespace {

const std::string_view kPredictionParts[] = {
    "lblPredictWidth",    "ShapePredictWidth",  "lblPredictTimes",      "lblPredictHeight",
    "ShapePredictHeight", "lblPredictFileSize", "ShapePredictFileSize",
};

}  // namespace

void MainPresenter::SchedulePrediction() {
    // A newer value makes any older work pointless.
    m_prediction.reset();
    m_predictionPause->Disarm();
    if (!m_pictureMeasured || m_state.WorkFile.empty()) {
        HidePrediction();
        FollowPrediction();
        return;
    }
    m_predictedPercent = m_view.SliderValue();
    m_predicted.reset();
    ShowPrediction();
    FollowPrediction();
    m_predictionPause->Arm(kPredictionPauseMs);
}

void MainPresenter::StartPrediction() {
    const int percent = m_view.SliderValue();
    // The editor works in the run's own private folder, named as it was
    // given: a path through std::filesystem would pass the system's code page.
    m_prediction = m_platform.editor().StartPrediction(
        m_platform.fileDialog().FileName(), percent, m_state.WorkDir,
        [this, percent](const Result<PredictedRun>& result) { OnPrediction(percent, result); });
}

void MainPresenter::OnPrediction(int percent, const Result<PredictedRun>& result) {
    if (percent != m_view.SliderValue())
        return;
    m_predictedPercent = percent;
    m_predicted = result;
    ShowPrediction();
    FollowPrediction();
}

void MainPresenter::ShowPrediction() {
    const std::string percent = PercentLabel(m_predictedPercent);
    const bool known = m_predicted && m_predicted->ok();
    if (!m_predicted) {
        m_view.SetText("lblPrediction", "A run at " + percent + ": working it out\u2026");
        m_view.SetToolTip("lblPrediction", "");
    } else if (!known) {
        m_view.SetText("lblPrediction", "A run at " + percent + ": no prediction");
        m_view.SetToolTip("lblPrediction", m_predicted->reason());
    } else {
        m_view.SetText("lblPrediction", "A run at " + percent + " gives:");
        m_view.SetToolTip("lblPrediction", "");
        const PredictedRun& run = m_predicted->value();
        const ColumnReport report = ReportFor({run.width, run.height}, run.bytes, m_thresholds);
        m_view.SetText("lblPredictWidth", report.width.text);
        m_view.SetCircle("ShapePredictWidth", report.width.color, report.width.why);
        m_view.SetText("lblPredictHeight", report.height.text);
        m_view.SetCircle("ShapePredictHeight", report.height.color, report.height.why);
        m_view.SetText("lblPredictFileSize", GroupedCount(run.bytes) + " bytes");
        m_view.SetCircle("ShapePredictFileSize", report.fileSize.color, report.fileSize.why);
    }
    m_view.SetVisible("lblPrediction", true);
    m_predictionShown = true;
    for (std::string_view part : kPredictionParts)
        m_view.SetVisible(part, known);
    ShowDetails(known ? m_predicted->value().kept : std::nullopt);
}

// What the result keeps of the photo's details, as the editor said; nothing
// shown when it did not say.
void MainPresenter::ShowDetails(const std::optional<KeptDetails>& kept) {
    if (kept)
        m_view.SetText("lblDetails", DetailsLine(m_details, *kept));
    if (kept.has_value() != m_detailsShown)
        m_view.SetVisible("lblDetails", kept.has_value());
    m_detailsShown = kept.has_value();
}

// --- The Compare window ----------------------------------------------------------

void MainPresenter::CompareClicked() {
    if (m_pictureMeasured)
        m_view.OpenCompare();
}

void MainPresenter::FollowedBy(ResultFollower* follower) {
    m_compare = follower;
    TellCompare(m_compared);
}

// The prediction at the slider's percentage is what a Compare window shows.
void MainPresenter::FollowPrediction() {
    ComparedResult result;
    result.percent = m_predictedPercent;
    if (!m_pictureMeasured || m_state.WorkFile.empty()) {
        result.kind = ComparedResult::Kind::None;
    } else if (!m_predicted) {
        result.kind = ComparedResult::Kind::Working;
    } else if (!m_predicted->ok()) {
        result.kind = ComparedResult::Kind::NoPrediction;
        result.reason = m_predicted->reason();
    } else {
        result.kind = ComparedResult::Kind::Predicted;
        result.file = m_state.WorkDir + m_platform.environment().PathSeparator() +
                      editor_protocol::kPredictionFile;
        result.bytes = m_predicted->value().bytes;
    }
    TellCompare(std::move(result));
}

void MainPresenter::TellCompare(ComparedResult result) {
    result.original = m_platform.fileDialog().FileName();
    m_compared = std::move(result);
    if (m_compare)
        m_compare->Follow(m_compared);
}

void MainPresenter::HidePrediction() {
    m_predicted.reset();
    m_predictionShown = false;
    m_view.SetVisible("lblPrediction", false);
    for (std::string_view part : kPredictionParts)
        m_view.SetVisible(part, false);
    ShowDetails(std::nullopt);
}

// --- Select File and Resize ---------------------------------------------------

void MainPresenter::SelectFileClicked() {
    SetProgress("");
    FileDialog& dialog = m_platform.fileDialog();
    if (!RemoveStaleWorkFile())
        return;
    PrepareOpenDialog();
    // Cancel keeps the dialog's file name, so after an earlier choice the
    // handler carries on with that picture.
    dialog.ChooseOpenFile();
    if (dialog.FileName().empty())
        return;
    UseChosenPicture();
}

void MainPresenter::OpenPicture(const std::string& path) {
    if (!RemoveStaleWorkFile())
        return;
    // Set up as Select File leaves it, so a later Save As shows the same filter.
    PrepareOpenDialog();
    m_platform.fileDialog().SetFileName(path);
    UseChosenPicture();
}

void MainPresenter::Dropped(const std::vector<DroppedItem>& items) {
    if (items.size() > 1) {
        const Result<std::vector<std::string>> pictures = DroppedPictures(items);
        if (!pictures)
            m_platform.messages().ShowMessage(pictures.reason(), MessageCode::OkOnly);
        else
            m_view.OpenSeveral(*pictures);
        return;
    }
    const Result<std::string> picture = DroppedPicture(items, m_platform.files());
    if (!picture) {
        m_platform.messages().ShowMessage(picture.reason(), MessageCode::OkOnly);
        return;
    }
    OpenPicture(*picture);
}

void MainPresenter::ShrinkSeveralClicked() {
    const std::vector<std::string> pictures =
        m_platform.fileDialog().ChooseOpenFiles(kOpenFileFilter);
    if (!pictures.empty())
        m_view.OpenSeveral(pictures);
}

void MainPresenter::PrepareOpenDialog() {
    FileDialog& dialog = m_platform.fileDialog();
    dialog.SetFlags(4);
    dialog.SetFilter(kOpenFileFilter);
}

void MainPresenter::UseChosenPicture() {
    m_view.SetText("lblFileName", ShownName(m_platform.fileDialog().FileName()));
    // Nothing of the picture before may stay beside this name, and there is
    // nothing to shrink or save until this one is measured. A run of the
    // picture before ends now, so it never reads this name for its keys.
    m_runner.Stop();
    SetProgress("");
    ClearColumn(kNew);
    m_view.SetEnabled("cmdResize", false);
    m_view.SetEnabled("cmdSaveAs", false);
    m_view.SetEnabled("mnuFileSaveAs", false);
    AllowCopy(false);
    ShowOriginalSize([this](bool measured) {
        if (!measured)
            return;
        StartResize();
        m_view.SetEnabled("cmdResize", true);
        m_view.SetEnabled("cmdSaveAs", true);
        m_view.SetEnabled("mnuFileSaveAs", true);
    });
}

void MainPresenter::ResizeClicked() {
    SetProgress("");
    if (!RemoveStaleWorkFile())
        return;
    StartResize();
    m_view.SetEnabled("cmdSaveAs", true);
}

bool MainPresenter::RemoveStaleWorkFile() {
    if (m_state.WorkFile.empty()) {
        Tell("Pictures cannot be shrunk because there is no safe place for the work file.\n\n" +
             m_state.WorkFileProblem);
        return false;
    }
    FileSystem& files = m_platform.files();
    if (!files.FileExists(m_state.WorkFile))
        return true;
    if (const Status deleted = files.DeleteFile(m_state.WorkFile); !deleted) {
        Tell("The previous shrunk picture could not be removed, so no new one can be made.\n\n" +
             deleted.reason());
        return false;
    }
    return true;
}

bool MainPresenter::StartResize() {
    // The editor of a run still going ends first, so that nothing it writes
    // late can pass for this run's picture, and what it left goes.
    m_runner.Stop();
    if (!RemoveStaleWorkFile())
        return false;
    (void)m_platform.files().RemoveFilesMatching(m_state.WorkDir, EditorTemporaryNames());
    ClearColumn(kNew);
    // A result of the run before is gone; the prediction stands meanwhile.
    m_runPercent = m_view.SliderValue();
    FollowPrediction();
    AllowCopy(false);
    const Status started = m_runner.StartResize();
    if (!started) {
        SetProgress("");
        Tell("The picture cannot be shrunk.\n\n" + started.reason());
        return false;
    }
    return true;
}

KeyScriptInputs MainPresenter::ScriptInputs() const {
    KeyScriptInputs inputs;
    inputs.variant = VariantFor(m_state.OsVersion);
    inputs.fileName = m_platform.fileDialog().FileName();
    inputs.appPath = m_platform.appInfo().AppPath();
    inputs.keysTempDir = m_state.KeysTempDir;
    inputs.workFolder = m_state.WorkDir;
    inputs.separator = m_platform.environment().PathSeparator();
    inputs.percent = m_view.SliderValue();
    return inputs;
}

void MainPresenter::OnRunProgress(int step) {
    SetProgress("Shrinking: step " + std::to_string(step) + " of " +
                std::to_string(kKeyStepCount + 1));
}

void MainPresenter::OnRunFinished(const RunOutcome& outcome) {
    m_lastRun = outcome;
    // The line stays until the next command, so a user who looked away sees
    // how the run ended; a window in the background asks to be looked at.
    SetProgress("Shrinking ended without a picture.");
    m_view.AskForAttention();
    if (outcome.kind == RunOutcome::Kind::Failed) {
        std::string text = outcome.problem;
        if (!outcome.lastEditorError.empty())
            text += "\n\nThe editor said: " + outcome.lastEditorError;
        Tell(text);
        return;
    }
    ShowNewSize([this](const std::optional<ColumnReport>& shown) {
        AllowCopy(shown.has_value());
        if (!shown)
            return;
        SetProgress("Done: " + std::to_string(shown->size.width) + " \u00d7 " +
                    std::to_string(shown->size.height) + ", " + GroupedCount(shown->bytes) +
                    " bytes \u2014 Save As to keep it");
        // The run's own file is now what the Compare window shows.
        ComparedResult result;
        result.kind = ComparedResult::Kind::Shrunk;
        result.percent = m_runPercent;
        result.file = m_state.WorkFile;
        result.bytes = shown->bytes;
        TellCompare(std::move(result));
    });
}

// --- The size report ------------------------------------------------------------

void MainPresenter::ShowOriginalSize(std::function<void(bool measured)> then) {
    // The prediction follows whichever picture the Original column shows,
    // and Resize works on it: both wait until it is measured.
    m_pictureMeasured = false;
    SchedulePrediction();
    m_view.SetEnabled("cmdResize", false);
    m_view.SetEnabled("mnuViewCompare", false);
    FillColumn(kOriginal, m_platform.fileDialog().FileName(),
               [this, then = std::move(then)](const std::optional<ColumnReport>& report) {
                   m_pictureMeasured = report.has_value();
                   m_view.SetEnabled("mnuViewCompare", m_pictureMeasured);
                   SchedulePrediction();
                   then(m_pictureMeasured);
               });
}

void MainPresenter::ShowNewSize(Measured shown) {
    if (!m_platform.files().FileExists(m_state.WorkFile)) {
        std::string text = "The image editor produced no picture.";
        if (!m_lastRun.lastEditorError.empty())
            text += "\n\nThe editor said: " + m_lastRun.lastEditorError;
        ClearColumn(kNew);
        Tell(text);
        return;
    }
    FillColumn(kNew, m_state.WorkFile, std::move(shown));
}

void MainPresenter::FillColumn(const Column& column, const std::string& path, Measured then) {
    // Decoding a large picture takes from half a second to seconds, so it
    // runs off the event thread; the column shows nothing meanwhile and the
    // status line says why.
    ClearColumn(column);
    if (m_progress != kMeasuringText) {
        m_progressBeforeMeasuring = m_progress;
        SetProgress(kMeasuringText);
    }
    auto size = std::make_shared<std::optional<Result<PictureSize>>>();
    EditorLauncher& editors = m_platform.editor();
    MeasuringOf(column) = m_platform.background().Run(
        [size, path, &editors] { *size = MeasurePicture(editors, path); },
        [this, &column, size, path, then = std::move(then)] {
            StopMeasuring(column);
            // The file's size and the thresholds as they are now.
            const Result<ColumnReport> report =
                **size ? ReportColumn(path, ***size, m_thresholds, m_platform.files())
                       : Result<ColumnReport>((*size)->status());
            if (!report) {
                ClearColumn(column);
                Tell(report.reason());
                then(std::nullopt);
                return;
            }
            m_view.SetText(column.width, report->width.text);
            m_view.SetCircle(column.widthCircle, report->width.color, report->width.why);
            m_view.SetText(column.height, report->height.text);
            m_view.SetCircle(column.heightCircle, report->height.color, report->height.why);
            m_view.SetText(column.fileSize, report->fileSize.text);
            m_view.SetCircle(column.fileSizeCircle, report->fileSize.color, report->fileSize.why);
            StartPreview(column, path, *report);
            then(*report);
        });
}

std::unique_ptr<BackgroundTask>& MainPresenter::MeasuringOf(const Column& column) {
    return &column == &kOriginal ? m_measuringOriginal : m_measuringNew;
}

void MainPresenter::StopMeasuring(const Column& column) {
    MeasuringOf(column).reset();
    // The status line says again what it said before, unless it has been
    // given something newer to say meanwhile.
    if (!m_measuringOriginal && !m_measuringNew && m_progress == kMeasuringText)
        SetProgress(m_progressBeforeMeasuring);
}

// A column emptied waits for no measurement or preview either.
void MainPresenter::ClearColumn(const Column& column) {
    StopMeasuring(column);
    (&column == &kOriginal ? m_previewOriginal : m_previewNew).reset();
    m_view.ClearPicture(column.preview, "");
    m_view.SetText(column.width, "");
    m_view.SetCircle(column.widthCircle, IndicatorColor::Unset, "");
    m_view.SetText(column.height, "");
    m_view.SetCircle(column.heightCircle, IndicatorColor::Unset, "");
    m_view.SetText(column.fileSize, "");
    m_view.SetCircle(column.fileSizeCircle, IndicatorColor::Unset, "");
}

// --- The previews ------------------------------------------------------------------

// The picture as the editor sees it, once its numbers are shown: the editor
// decodes it, turns it upright and scales it to the preview's room.
void MainPresenter::StartPreview(const Column& column, const std::string& path,
                                 const ColumnReport& report) {
    const std::string size =
        std::to_string(report.size.width) + " \u00d7 " + std::to_string(report.size.height);
    const std::string name =
        &column == &kOriginal
            ? ShownName(Utf8FromPath(PathFromUtf8(path).filename())) + " as it is, " + size
            : "the shrunk picture, " + size;
    const DevicePixels room = m_view.PictureRoom(column.preview);
    std::unique_ptr<PixelJob>& job = &column == &kOriginal ? m_previewOriginal : m_previewNew;
    job = m_platform.viewer().StartPreview(
        path, room.width, room.height, [this, &column, name](const Result<RgbPicture>& picture) {
            OnPreview(column, name, picture);
        });
}

void MainPresenter::OnPreview(const Column& column, const std::string& name,
                              const Result<RgbPicture>& picture) {
    // The numbers stand whatever becomes of the preview.
    if (picture)
        m_view.SetPicture(column.preview, *picture, name);
    else
        m_view.ClearPicture(column.preview, picture.reason().empty()
                                                ? "No preview"
                                                : "No preview\n" + picture.reason());
}

void MainPresenter::PreviewDoubleClicked(std::string_view) {
    CompareClicked();
}

// --- Save As ----------------------------------------------------------------------

void MainPresenter::SaveAsClicked() {
    SetProgress("");
    FileDialog& dialog = m_platform.fileDialog();
    // Say why there is nothing to save before the user picks a name for it.
    if (m_runner.IsRunning() || m_measuringNew) {
        Tell("The picture is still being shrunk. Save it once the New Size column is filled.");
        return;
    }
    if (!m_platform.files().FileExists(m_state.WorkFile)) {
        Tell("There is no shrunk picture to save. Select a file, or press Resize, first.");
        return;
    }
    const std::string current = dialog.FileName();
    // The result is a JPEG whatever the picture was, so it is offered under
    // the picture's name with a JPEG ending, in the picture's folder.
    // A pasted picture lives in the private work folder, which is no place
    // to save in: its name alone is offered.
    const std::string workFolder = m_state.WorkDir + m_platform.environment().PathSeparator();
    const bool pasted = !m_state.WorkFile.empty() && current.starts_with(workFolder + kPastedStem);
    dialog.SetFileName(JpegNameFor(pasted ? current.substr(workFolder.size()) : current));
    dialog.SetCancelError(true);
    const std::optional<std::string> chosen =
        dialog.ChooseSaveFile() ? ChosenTarget() : std::optional<std::string>();
    if (chosen)
        SaveChosen(current, *chosen);
    else
        dialog.SetFileName(current);
    dialog.SetCancelError(false);
}

// Where the name typed in the dialog saves, by the rules of its ending;
// nothing when the user declined.
std::optional<std::string> MainPresenter::ChosenTarget() {
    const std::string typed = m_platform.fileDialog().FileName();
    // A folder's name stays as typed, for the message that it is one.
    if (m_platform.files().KindOf(typed) == PathKind::Folder)
        return typed;
    return JpegTarget(WithEnding(typed, m_platform.environment().PathSeparator()));
}

// A name ending as a picture of another kind would hold a JPEG that other
// programs misread by its name, so the user is offered the JPEG name
// instead; nothing when they decline.
std::optional<std::string> MainPresenter::JpegTarget(const std::string& typed) {
    if (HasJpegName(typed) || !HasPictureName(typed))
        return typed;
    const std::string jpeg = JpegNameFor(typed);
    if (m_platform.messages().ShowMessage(
            "Pixcinch saves pictures as JPEG, so \"" + ShownName(typed) +
                "\" would hold a JPEG under another kind of picture's name.\n\nSave it as \"" +
                ShownName(jpeg) + "\" instead?",
            MessageCode::YesNo | MessageCode::Exclamation) == MessageAnswer::Yes)
        return jpeg;
    Tell("File not saved!");
    return std::nullopt;
}

void MainPresenter::SaveChosen(const std::string& current, const std::string& chosen) {
    FileDialog& dialog = m_platform.fileDialog();
    NotSaved = false;
    dialog.SetFileName(chosen);
    if (const std::optional<std::string> refused = CannotSaveAt(chosen)) {
        // Nothing changes, not even which picture is current.
        dialog.SetFileName(current);
        Tell(*refused);
    } else if (!SaveWorkFileTo(chosen) || NotSaved) {
        // Declined or failed: the picture the window shows stays the
        // current one, so the prediction, Resize and a later Save As
        // keep working on it and never on the name that was turned down.
        dialog.SetFileName(current);
    } else {
        m_savedPicture = chosen;
        m_view.SetEnabled("mnuFileSendMail", true);
        AllowCopy(true);
        m_view.SetText("lblFileName", ShownName(chosen));
        ShowOriginalSize([this](bool measured) {
            m_view.SetEnabled("cmdResize", true);
            if (measured)
                m_view.SetEnabled("cmdSaveAs", false);
        });
    }
}

// A name typed without an ending gets ".jpg", since the system tells a
// picture by its ending; a name with any ending is kept as typed here.
std::string MainPresenter::WithEnding(const std::string& path, char separator) {
    const std::size_t slash = path.find_last_of(std::string{'/', separator});
    const std::string_view name =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size())
        return path;
    return path + (name.ends_with('.') ? "jpg" : ".jpg");
}

// Names at which a picture cannot be saved: asking to overwrite them would
// mislead, and replacing them would lose what they are.
std::optional<std::string> MainPresenter::CannotSaveAt(const std::string& target) const {
    switch (m_platform.files().KindOf(target)) {
        case PathKind::Folder:
            return "\"" + ShownName(target) +
                   "\" is a folder. Choose a name for the picture in it, or another name.";
        case PathKind::DanglingLink:
            return "\"" + ShownName(target) +
                   "\" is a link to a file that no longer exists, so the picture was not saved "
                   "there. Choose another name, or remove the link first.";
        case PathKind::Other:
            return "\"" + ShownName(target) +
                   "\" is not a file, so the picture cannot be saved there. Choose another name.";
        case PathKind::Nothing:
        case PathKind::File:
            break;
    }
    return std::nullopt;
}

bool MainPresenter::SaveWorkFileTo(const std::string& target) {
    FileSystem& files = m_platform.files();
    if (!files.FileExists(target)) {
        if (const Status moved = files.RenameFile(m_state.WorkFile, target); !moved) {
            Tell("The picture was not saved.\n\n" + moved.reason());
            return false;
        }
        const Result<std::int64_t> bytes = files.FileSize(target);
        SetProgress("Saved: " + ShownName(target) +
                    (bytes ? ", " + GroupedCount(*bytes) + " bytes" : std::string()));
        return true;
    }
    MessageBoxes& messages = m_platform.messages();
    if (messages.ShowMessage("Overwrite existing file?", MessageCode::YesNo | MessageCode::Critical,
                             "Overwrite original") != MessageAnswer::Yes) {
        Tell("File not saved!");
        NotSaved = true;
        return true;
    }
    // The trash gets a second name for the old picture, so its own name
    // keeps showing it, whole, until the new one takes its place.
    const Result<std::string> trashed = m_platform.trash().KeepInTrash(target);
    if (!trashed && messages.ShowMessage(
                        "The file to be replaced cannot be put in " + m_platform.trash().Name() +
                            ", so it could not be brought back afterwards.\n\n" + trashed.reason() +
                            "\n\nReplace it anyway?",
                        MessageCode::YesNo | MessageCode::Exclamation) != MessageAnswer::Yes) {
        Tell("File not saved!");
        NotSaved = true;
        return true;
    }
    if (const Status replaced = files.ReplaceFile(m_state.WorkFile, target); !replaced) {
        if (trashed)
            m_platform.trash().Withdraw(*trashed);
        Tell("The picture was not saved.\n\n" + replaced.reason());
        return false;
    }
    SetProgress(trashed ? "The old picture is in " + m_platform.trash().Describe(*trashed)
                        : "The old picture was replaced without a copy in " +
                              m_platform.trash().Name() + ".");
    return true;
}

// --- Send by E-mail -----------------------------------------------------------------

void MainPresenter::SendMailClicked() {
    SetProgress("");
    const std::string picture = m_savedPicture;
    if (!m_platform.files().FileExists(picture)) {
        Tell("The saved picture \"" + ShownName(picture) +
             "\" is no longer there. Save the picture again, then send it.");
        return;
    }
    m_platform.mail().ComposeWithAttachment(picture, [this, picture](const std::string& reason) {
        SetProgress("");
        Tell("No mail program could be started (" + reason +
             ").\n\nThe shrunk picture is saved as:\n" + ShownName(picture) +
             "\n\nAttach it to a new message in your mail program.");
    });
    SetProgress("Opening a new message with " + ShownName(picture) + " attached\u2026");
}

}  // namespace pixcinch
