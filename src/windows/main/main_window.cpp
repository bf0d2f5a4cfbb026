/*
 * Runs the main window: the user picks or drops a picture, an external editor shrinks it to the
 * slider's percentage, and the window reports both sizes and saves or mails the result. The shared
 * file dialog's file name doubles as the current picture, read by measuring, predicting and the
 * run's inputs alike. Choosing a picture measures it into the Original column and then starts a
 * run through m_runner, whose finished handler measures the work file into the New column. Save As
 * moves that work file to its target and makes the saved picture the current one. Beside this,
 * slider moves and newly measured pictures schedule a delayed prediction, and a newer request
 * discards the older one.
 */
#include "windows/main/main_window.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>

#include "platform/platform.h"
#include "rules/text_conversions.h"
#include "rules/thresholds.h"
#include "windows/common/app_icon.h"
#include "windows/common/indicator_circle.h"
#include "windows/common/layout.h"
#include "windows/common/twips.h"
#include "windows/dialogs/about_window.h"
#include "windows/dialogs/configure_window.h"
#include "windows/dialogs/instructions_window.h"
#include "windows/main/picture_input.h"

namespace pixcinch {

using layout::MakeLabel;
using layout::Place;

namespace {

// A twip is 1/1440 inch, so 360 twips leave a quarter of an inch to the right of and below the
// outermost controls.
constexpr int kMarginTwips = 360;

}  // namespace

// The order of the steps matters. Load moves the slider, whose handler reaches SchedulePrediction;
// that touches the prediction labels and m_predictionPause, so both must exist by then. The runner
// is handed ScriptInputs as a callback, so a run takes the file name and percentage that hold when
// the callback is called, not those at construction.
MainWindow::MainWindow(Platform& platform, Thresholds& thresholds, QWidget* parent)
    : QMainWindow(parent),
      m_platform(platform),
      m_thresholds(thresholds),
      m_runner(platform.clock(), platform.editor(), [this] { return ScriptInputs(); }) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppInfo::AppTitle());
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
    CreateControls();
    CreateMenus();
    m_runner.SetProgressHandler([this](int step) { OnRunProgress(step); });
    m_runner.SetFinishedHandler([this](const RunOutcome& outcome) { OnRunFinished(outcome); });
    m_predictionPause = platform.clock().CreateTimer();
    m_predictionPause->SetHandler([this] { StartPrediction(); });
    Load();
}

MainWindow::~MainWindow() = default;

// Builds the central widget from fixed twip rectangles, then widens the labels to their text, and
// only then works out the minimum size, so that the widened labels are counted. The widgets are
// children of the client widget, which deletes them; the members are plain pointers to them.
void MainWindow::CreateControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The layout was designed for an 8-point interface font.
    client->setFont(layout::InterfaceFont(8));

    cmdSelectFile = Place(new QPushButton(tr("&Select File"), client), "cmdSelectFile",
                          TwipsRect(1320, 360, 1815, 495));
    lblFileName = MakeLabel(client, "lblFileName", QString(), TwipsRect(1320, 1080, 7575, 735));
    lblFileName->setWordWrap(true);
    lblFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);

    MakeLabel(client, "Label8", tr("Original Size"), TwipsRect(2160, 2520, 1095, 255));
    MakeLabel(client, "Label9", tr("New Size"), TwipsRect(6600, 2520, 855, 255));

    // The three rows step by 480 twips (3120, 3600, 4080) and their circles sit 120 higher (3000,
    // 3480, 3960). The New column repeats the Original one 4440 twips further right: 2160 becomes
    // 6600 for the values and 3480 becomes 7920 for the circles. Move a row or a column as a
    // whole.
    MakeLabel(client, "Label1", tr("Width"), TwipsRect(1200, 3120, 855, 255));
    lblWidth = MakeLabel(client, "lblWidth", QString(), TwipsRect(2160, 3120, 1215, 255));
    Shape4 = Place(new IndicatorCircle(tr("Original width"), client), "Shape4",
                   TwipsRect(3480, 3000, 375, 375));
    MakeLabel(client, "Label4", tr("Width"), TwipsRect(5640, 3120, 615, 255));
    lblWidthAfter = MakeLabel(client, "lblWidthAfter", QString(), TwipsRect(6600, 3120, 1215, 255));
    Shape1 = Place(new IndicatorCircle(tr("New width"), client), "Shape1",
                   TwipsRect(7920, 3000, 375, 375));

    MakeLabel(client, "Label2", tr("Height"), TwipsRect(1200, 3600, 615, 255));
    lblHeight = MakeLabel(client, "lblHeight", QString(), TwipsRect(2160, 3600, 1215, 255));
    Shape5 = Place(new IndicatorCircle(tr("Original height"), client), "Shape5",
                   TwipsRect(3480, 3480, 375, 375));
    MakeLabel(client, "Label5", tr("Height"), TwipsRect(5640, 3600, 615, 255));
    lblHeightAfter =
        MakeLabel(client, "lblHeightAfter", QString(), TwipsRect(6600, 3600, 1215, 255));
    Shape2 = Place(new IndicatorCircle(tr("New height"), client), "Shape2",
                   TwipsRect(7920, 3480, 375, 375));

    MakeLabel(client, "Label3", tr("File size"), TwipsRect(1200, 4080, 735, 255));
    lblFileSize = MakeLabel(client, "lblFileSize", QString(), TwipsRect(2160, 4080, 1215, 255));
    Shape6 = Place(new IndicatorCircle(tr("Original file size"), client), "Shape6",
                   TwipsRect(3480, 3960, 375, 375));
    MakeLabel(client, "Label6", tr("File size"), TwipsRect(5640, 4080, 735, 255));
    lblFileSizeAfter =
        MakeLabel(client, "lblFileSizeAfter", QString(), TwipsRect(6600, 4080, 1215, 255));
    Shape3 = Place(new IndicatorCircle(tr("New file size"), client), "Shape3",
                   TwipsRect(7920, 3960, 375, 375));

    MakeLabel(client, "Label7", tr("Shrink size"), TwipsRect(1200, 4920, 855, 375));
    Slider1 =
        Place(new QSlider(Qt::Horizontal, client), "Slider1", TwipsRect(2160, 4800, 3015, 630));
    // The range is set before valueChanged is connected further down. If the range moves the
    // slider off its initial 0, no handler runs while the prediction timer is still missing.
    Slider1->setRange(kMinPercent, kMaxPercent);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickInterval(5);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setAccessibleName(tr("Shrink size"));
    lblSliderValue =
        MakeLabel(client, "lblSliderValue", QString(), TwipsRect(3540, 5640, 855, 375));

    cmdResize = Place(new QPushButton(tr("&Resize"), client), "cmdResize",
                      TwipsRect(2760, 6240, 1455, 495));
    // Stays off until UseChosenPicture has measured a picture; without one there is nothing to
    // shrink.
    cmdResize->setEnabled(false);
    cmdSaveAs = Place(new QPushButton(tr("Save &As"), client), "cmdSaveAs",
                      TwipsRect(5760, 6240, 1455, 495));
    cmdSaveAs->setEnabled(false);

    CreatePredictionControls(client);

    // Each column lists value label and circle in the order width, height, file size. FillColumn
    // and ClearColumn write through these groups, so a swapped pair would show one measure in
    // another's place.
    m_original = {lblWidth, Shape4, lblHeight, Shape5, lblFileSize, Shape6};
    m_new = {lblWidthAfter, Shape1, lblHeightAfter, Shape2, lblFileSizeAfter, Shape3};

    // A run's progress, out of the way of the designed controls.
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("lblProgress"));
    statusBar()->addWidget(m_progress);
    statusBar()->setSizeGripEnabled(false);

    connect(Slider1, &QSlider::valueChanged, this, &MainWindow::OnSliderChanged);
    connect(cmdSelectFile, &QPushButton::clicked, this, &MainWindow::SelectFileClicked);
    connect(cmdResize, &QPushButton::clicked, this, &MainWindow::ResizeClicked);
    connect(cmdSaveAs, &QPushButton::clicked, this, &MainWindow::SaveAsClicked);

    // A caption that needs more room than designed (another font, another
    // language) grows to the right rather than being cut off.
    for (QLabel* label : client->findChildren<QLabel*>())
        layout::GrowToFit(label);

    // The layout's outer size assumed thin window borders of its day; size the
    // client area to hold every control whole instead.
    QRect used;
    // Only direct children count, because the geometry of a deeper widget is relative to its own
    // parent. Hidden children count too, so the prediction's place is reserved before it first
    // appears. The union starts from a null rectangle, which simply takes on the first child's
    // geometry.
    for (const QWidget* child :
         client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        used |= child->geometry();
    client->setMinimumSize(used.right() + Px(kMarginTwips), used.bottom() + Px(kMarginTwips));
}

// Beside the slider, under the New Size column, where the design left room.
void MainWindow::CreatePredictionControls(QWidget* client) {
    // The parts are placed 60 twips apart: the width ends at 5640 + 615 = 6255 and its circle
    // starts at 6315, and the height ends at 6765 + 615 = 7380 with its circle at 7440. The file
    // size also ends at 5640 + 1740 = 7380, so it lines up under the height.
    lblPrediction = MakeLabel(client, "lblPrediction", QString(), TwipsRect(5640, 4680, 3255, 255));
    lblPredictWidth =
        MakeLabel(client, "lblPredictWidth", QString(), TwipsRect(5640, 4980, 615, 255));
    lblPredictWidth->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ShapePredictWidth = Place(new IndicatorCircle(tr("Predicted width"), client),
                              "ShapePredictWidth", TwipsRect(6315, 5010, 195, 195));
    lblPredictTimes = MakeLabel(client, "lblPredictTimes", QStringLiteral("\u00d7"),
                                TwipsRect(6570, 4980, 195, 255));
    lblPredictTimes->setAlignment(Qt::AlignCenter);
    lblPredictHeight =
        MakeLabel(client, "lblPredictHeight", QString(), TwipsRect(6765, 4980, 615, 255));
    lblPredictHeight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ShapePredictHeight = Place(new IndicatorCircle(tr("Predicted height"), client),
                               "ShapePredictHeight", TwipsRect(7440, 5010, 195, 195));
    lblPredictFileSize =
        MakeLabel(client, "lblPredictFileSize", QString(), TwipsRect(5640, 5280, 1740, 255));
    lblPredictFileSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ShapePredictFileSize = Place(new IndicatorCircle(tr("Predicted file size"), client),
                                 "ShapePredictFileSize", TwipsRect(7440, 5310, 195, 195));
    // The labels hold bare figures, so the description tells a screen reader which measure each
    // one is.
    lblPredictWidth->setAccessibleDescription(tr("Predicted width"));
    lblPredictHeight->setAccessibleDescription(tr("Predicted height"));
    lblPredictFileSize->setAccessibleDescription(tr("Predicted file size"));
    // Nothing has been predicted yet, so the parts start hidden, though their rectangles are
    // already set for the minimum size worked out later.
    HidePrediction();
}

void MainWindow::CreateMenus() {
    QMenu* mnuFile = menuBar()->addMenu(tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileSaveAs = mnuFile->addAction(tr("Save As"));
    mnuFileSaveAs->setObjectName(QStringLiteral("mnuFileSaveAs"));
    mnuFileSaveAs->setEnabled(false);
    mnuFileSendMail = mnuFile->addAction(tr("Send by E-mail\u2026"));
    mnuFileSendMail->setObjectName(QStringLiteral("mnuFileSendMail"));
    // Turned on by the first successful Save As, because the mail carries the saved picture and
    // not the work file.
    mnuFileSendMail->setEnabled(false);
    mnuFileExit = mnuFile->addAction(tr("Exit"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));

    QMenu* mnuConfigure = menuBar()->addMenu(tr("&Configue"));
    mnuConfigure->setObjectName(QStringLiteral("mnuConfigure"));
    mnuConfigureSizes = mnuConfigure->addAction(tr("Indicator Colors"));
    mnuConfigureSizes->setObjectName(QStringLiteral("mnuConfigureSizes"));

    QMenu* mnuHelp = menuBar()->addMenu(tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpInstructions = mnuHelp->addAction(tr("Instructions"));
    mnuHelpInstructions->setObjectName(QStringLiteral("mnuHelpInstructions"));
    mnuHelpAbout = mnuHelp->addAction(tr("About"));
    mnuHelpAbout->setObjectName(QStringLiteral("mnuHelpAbout"));

    connect(mnuFileSaveAs, &QAction::triggered, this, &MainWindow::SaveAsClicked);
    connect(mnuFileSendMail, &QAction::triggered, this, &MainWindow::SendMailClicked);
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuConfigureSizes, &QAction::triggered, this, &MainWindow::ConfigureSizesClicked);
    connect(mnuHelpInstructions, &QAction::triggered, this, &MainWindow::HelpInstructionsClicked);
    connect(mnuHelpAbout, &QAction::triggered, this, &MainWindow::HelpAboutClicked);
}

void MainWindow::Load() {
    // Returns the names of stored settings that were too large and were replaced by defaults. They
    // are kept for the message at the end, after the window has its size and place.
    const QStringList replaced = LoadThresholds(m_thresholds, m_platform.settings());
    // Comes before m_state is filled, so WorkFile is still empty if this moves the slider, and
    // SchedulePrediction merely hides the prediction.
    SetSliderPercent(m_thresholds.ResizePercent);
    m_state = ComputeStartState(m_platform.appInfo(), m_platform.environment());

    adjustSize();
    // There may be no primary screen, in which case the window is left where the system puts it.
    // The frame rectangle is centred rather than the client area, since move() on a top-level
    // window positions its frame, and the available geometry leaves out task bars and docks.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (!replaced.isEmpty())
        m_platform.messages().ShowMessage(
            tr("These stored settings are too large to use, so their default values apply "
               "(the stored text is left as it is):\n%1")
                .arg(replaced.join(QLatin1Char('\n'))),
            MessageCode::OkOnly | MessageCode::Exclamation);
}

void MainWindow::SetSliderPercent(int percent) {
    // A stored percentage outside the slider's range is brought into it.
    Slider1->setValue(std::clamp(percent, kMinPercent, kMaxPercent));
    // Set directly because valueChanged is not sent when the slider already stands at this value,
    // which would leave the label empty at start. The text comes from the slider and not from the
    // argument, so it shows the clamped figure.
    lblSliderValue->setText(PercentLabel(Slider1->value()));
}

// Runs for changes by the user and by SetSliderPercent alike, so a percentage applied from the
// configuration window also renews the prediction.
void MainWindow::OnSliderChanged(int value) {
    lblSliderValue->setText(PercentLabel(value));
    SchedulePrediction();
}

// --- The predicted result ---------------------------------------------------------

void MainWindow::SchedulePrediction() {
    // A newer value makes any older work pointless.
    m_prediction.reset();
    // Each change disarms the timer and arms it again, so a drag from 50 through 51 to 52 asks the
    // editor for 52 alone, provided no stop on the way lasts kPredictionPauseMs.
    m_predictionPause->Disarm();
    // A prediction needs a measured picture to work from and the work file's folder to work in.
    // Without either, nothing is armed and the whole prediction area disappears.
    if (!m_pictureMeasured || m_state.WorkFile.isEmpty()) {
        HidePrediction();
        return;
    }
    m_predictedPercent = Slider1->value();
    // An empty m_predicted means the answer is still pending, so ShowPrediction replaces the
    // figures of the earlier percentage with the waiting text at once, before the pause is over.
    m_predicted.reset();
    ShowPrediction();
    m_predictionPause->Arm(kPredictionPauseMs);
}

// Called by the timer once the slider has rested. The percentage is read once and captured with
// the request, so that OnPrediction can tell which slider position an answer belongs to.
void MainWindow::StartPrediction() {
    const int percent = Slider1->value();
    // The editor works in the run's own private folder.
    const QString scratch = QFileInfo(m_state.WorkFile).absolutePath();
    // Keeping the returned handle lets SchedulePrediction drop this work as soon as the slider or
    // the picture changes.
    m_prediction = m_platform.editor().StartPrediction(
        m_platform.fileDialog().FileName(), percent, scratch,
        [this, percent](const Result<PredictedRun>& result) { OnPrediction(percent, result); });
}

void MainWindow::OnPrediction(int percent, const Result<PredictedRun>& result) {
    // An answer for a position the slider has left is ignored: a result for 40 that arrives when
    // the slider stands at 45 must not replace the waiting text for 45.
    if (percent != Slider1->value())
        return;
    m_predictedPercent = percent;
    m_predicted = result;
    ShowPrediction();
}

// Draws one of three states from m_predicted: empty is still being worked out, a failed result
// gives the reason as a tooltip, and a good result gives figures and colours. The colours are
// worked out from m_thresholds on every call, so calling this again is enough to recolour the same
// prediction.
void MainWindow::ShowPrediction() {
    const QString percent = PercentLabel(m_predictedPercent);
    const bool known = m_predicted && m_predicted->ok();
    if (!m_predicted) {
        lblPrediction->setText(tr("A run at %1: working it out\u2026").arg(percent));
        lblPrediction->setToolTip(QString());
    } else if (!known) {
        lblPrediction->setText(tr("A run at %1: no prediction").arg(percent));
        lblPrediction->setToolTip(m_predicted->reason());
    } else {
        lblPrediction->setText(tr("A run at %1 gives:").arg(percent));
        lblPrediction->setToolTip(QString());
        const PredictedRun& run = m_predicted->value();
        const ColumnReport report = ReportFor({run.width, run.height}, run.bytes, m_thresholds);
        lblPredictWidth->setText(report.width.text);
        ShapePredictWidth->SetColor(report.width.color, report.width.why);
        lblPredictHeight->setText(report.height.text);
        ShapePredictHeight->SetColor(report.height.color, report.height.why);
        // The predicted size is written out in full with the locale's digit grouping, for example
        // 48213 as "48,213 bytes" in US English; only its colour and explanation come from the
        // report.
        lblPredictFileSize->setText(tr("%1 bytes").arg(QLocale().toString(run.bytes)));
        ShapePredictFileSize->SetColor(report.fileSize.color, report.fileSize.why);
    }
    lblPrediction->setVisible(true);
    // The figures are shown only for a good result. In the other two states the labels may still
    // hold an older prediction, so they are hidden and not just left alone.
    for (QWidget* part : std::initializer_list<QWidget*>{
             lblPredictWidth, ShapePredictWidth, lblPredictTimes, lblPredictHeight,
             ShapePredictHeight, lblPredictFileSize, ShapePredictFileSize})
        part->setVisible(known);
}

void MainWindow::HidePrediction() {
    // Forgetting the result as well keeps ConfigureSizesClicked from bringing a hidden prediction
    // back.
    m_predicted.reset();
    for (QWidget* part : std::initializer_list<QWidget*>{
             lblPrediction, lblPredictWidth, ShapePredictWidth, lblPredictTimes, lblPredictHeight,
             ShapePredictHeight, lblPredictFileSize, ShapePredictFileSize})
        part->setVisible(false);
}

void MainWindow::Tell(const QString& text) {
    m_platform.messages().ShowMessage(text, MessageCode::OkOnly);
}

// --- Select File and Resize ---------------------------------------------------

void MainWindow::SelectFileClicked() {
    // The status line holds the end of the previous run until a command starts, so each command
    // handler clears it first.
    m_progress->clear();
    FileDialog& dialog = m_platform.fileDialog();
    if (!RemoveStaleWorkFile())
        return;
    PrepareOpenDialog();
    // Cancel keeps the dialog's file name, so after an earlier choice the
    // handler carries on with that picture.
    dialog.ChooseOpenFile();
    // Empty only when the dialog was cancelled and no picture had been chosen before.
    if (dialog.FileName().isEmpty())
        return;
    UseChosenPicture();
}

void MainWindow::OpenPicture(const QString& path) {
    if (!RemoveStaleWorkFile())
        return;
    // Set up as Select File leaves it, so a later Save As shows the same filter.
    PrepareOpenDialog();
    m_platform.fileDialog().SetFileName(path);
    UseChosenPicture();
}

void MainWindow::PrepareOpenDialog() {
    FileDialog& dialog = m_platform.fileDialog();
    dialog.SetFlags(4);
    dialog.SetFilter(QLatin1String(kOpenFileFilter));
}

void MainWindow::UseChosenPicture() {
    // The name is shown before measuring, so if measuring fails the message box appears over the
    // name of the picture it is about.
    lblFileName->setText(m_platform.fileDialog().FileName());
    if (!ShowOriginalSize()) {
        // Nothing of the picture before may stay beside this name, and
        // there is nothing to shrink or save until a picture is measured.
        m_runner.Stop();
        m_progress->clear();
        ClearColumn(m_new);
        cmdResize->setEnabled(false);
        cmdSaveAs->setEnabled(false);
        mnuFileSaveAs->setEnabled(false);
        return;
    }
    // The buttons are enabled below even if the run could not start, so the user can try again
    // with Resize. Save As is enabled while the run is still going; SaveAsClicked explains itself
    // if pressed too early.
    StartResize();
    cmdResize->setEnabled(true);
    cmdSaveAs->setEnabled(true);
    mnuFileSaveAs->setEnabled(true);
}

void MainWindow::ResizeClicked() {
    m_progress->clear();
    if (!RemoveStaleWorkFile())
        return;
    StartResize();
    // A successful save turns this button off, so a new run has to turn it on again.
    cmdSaveAs->setEnabled(true);
}

// Clears the way for a new work file. True means that WorkFile names a usable place with no file
// at it; false means that the user has been told why not and the caller must stop. A leftover file
// would be taken for the new run's result, as ShowNewSize only checks that a file exists.
bool MainWindow::RemoveStaleWorkFile() {
    if (m_state.WorkFile.isEmpty()) {
        Tell(tr("Pictures cannot be shrunk because there is no safe place for the work file.\n\n%1")
                 .arg(m_state.WorkFileProblem));
        return false;
    }
    FileSystem& files = m_platform.files();
    if (!files.FileExists(m_state.WorkFile))
        return true;
    if (const Status deleted = files.DeleteFile(m_state.WorkFile); !deleted) {
        Tell(
            tr("The previous shrunk picture could not be removed, so no new one can be made.\n\n%1")
                .arg(deleted.reason()));
        return false;
    }
    return true;
}

// Callers have already removed the work file, but the editor of an earlier run could have written
// it again before Stop, so it is removed once more here. False means that no run is going and that
// the user has been told the reason.
bool MainWindow::StartResize() {
    // The editor of a run still going ends first, so that nothing it writes
    // late can pass for this run's picture, and what it left goes.
    m_runner.Stop();
    if (!RemoveStaleWorkFile())
        return false;
    (void)m_platform.files().RemoveFilesMatching(m_state.WorkDir, EditorTemporaryNames());
    // The New column stays empty for the length of the run, so figures of an earlier run are never
    // shown beside the current one.
    ClearColumn(m_new);
    const Status started = m_runner.StartResize();
    if (!started) {
        m_progress->clear();
        Tell(tr("The picture cannot be shrunk.\n\n%1").arg(started.reason()));
        return false;
    }
    return true;
}

// Gathers what the runner needs from the live state: the picture from the shared dialog, the
// percentage from the slider, the folders and system version from the start state.
KeyScriptInputs MainWindow::ScriptInputs() const {
    KeyScriptInputs inputs;
    inputs.variant = VariantFor(m_state.OsVersion);
    inputs.fileName = m_platform.fileDialog().FileName();
    inputs.appPath = m_platform.appInfo().AppPath();
    inputs.keysTempDir = m_state.KeysTempDir;
    inputs.separator = m_platform.environment().PathSeparator();
    inputs.percent = Slider1->value();
    return inputs;
}

void MainWindow::OnRunProgress(int step) {
    m_progress->setText(tr("Shrinking: step %1 of %2").arg(step).arg(kKeyStepCount + 1));
}

void MainWindow::OnRunFinished(const RunOutcome& outcome) {
    // Stored before anything is shown, because ShowNewSize quotes the last editor error from it
    // when no picture turns up.
    m_lastRun = outcome;
    // The line stays until the next command, so a user who looked away sees
    // how the run ended; a window in the background asks to be looked at.
    m_progress->setText(tr("Shrinking ended without a picture."));
    QApplication::alert(this);
    if (outcome.kind == RunOutcome::Kind::Failed) {
        QString text = outcome.problem;
        if (!outcome.lastEditorError.isEmpty())
            text += tr("\n\nThe editor said: %1").arg(outcome.lastEditorError);
        Tell(text);
        return;
    }
    // The pessimistic line set above stands during any message box and remains if measuring fails;
    // only a measured picture replaces it.
    if (const std::optional<ColumnReport> shown = ShowNewSize())
        m_progress->setText(tr("Done: %1 \u00d7 %2, %3 bytes \u2014 Save As to keep it")
                                .arg(shown->size.width)
                                .arg(shown->size.height)
                                .arg(QLocale().toString(shown->bytes)));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Whatever is dragged in is taken, so that a drop the window cannot use
    // gets an explanation rather than silence.
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // Holds either the path of a usable picture or the reason why the dropped items cannot be
    // used, which is shown as it is.
    const Result<QString> picture = DroppedPicture(event->mimeData()->urls(), m_platform.files());
    if (!picture) {
        Tell(picture.reason());
        return;
    }
    OpenPicture(*picture);
}

// --- The size report ------------------------------------------------------------

bool MainWindow::ShowOriginalSize() {
    // The prediction follows whichever picture the Original column shows.
    m_pictureMeasured = FillColumn(m_original, m_platform.fileDialog().FileName()).has_value();
    // Called after a failed measurement too: m_pictureMeasured is then false and the prediction of
    // the previous picture is hidden.
    SchedulePrediction();
    return m_pictureMeasured;
}

std::optional<ColumnReport> MainWindow::ShowNewSize() {
    // A run can end without failing and still leave no file, so the file itself decides. Both ways
    // of returning nothing have already told the user.
    if (!m_platform.files().FileExists(m_state.WorkFile)) {
        QString text = tr("The image editor produced no picture.");
        if (!m_lastRun.lastEditorError.isEmpty())
            text += tr("\n\nThe editor said: %1").arg(m_lastRun.lastEditorError);
        ClearColumn(m_new);
        Tell(text);
        return std::nullopt;
    }
    return FillColumn(m_new, m_state.WorkFile);
}

// Measures the file and fills all three rows, or clears all three and tells the reason, so a
// column never mixes two pictures. The report is returned for callers that quote its numbers.
std::optional<ColumnReport> MainWindow::FillColumn(const Column& column, const QString& path) {
    const Result<ColumnReport> report = MeasureColumn(path, m_thresholds, m_platform.files());
    if (!report) {
        ClearColumn(column);
        Tell(report.reason());
        return std::nullopt;
    }
    column.width->setText(report->width.text);
    column.widthCircle->SetColor(report->width.color, report->width.why);
    column.height->setText(report->height.text);
    column.heightCircle->SetColor(report->height.color, report->height.why);
    column.fileSize->setText(report->fileSize.text);
    column.fileSizeCircle->SetColor(report->fileSize.color, report->fileSize.why);
    return *report;
}

void MainWindow::ClearColumn(const Column& column) {
    column.width->clear();
    column.widthCircle->SetColor(IndicatorColor::Unset);
    column.height->clear();
    column.heightCircle->SetColor(IndicatorColor::Unset);
    column.fileSize->clear();
    column.fileSizeCircle->SetColor(IndicatorColor::Unset);
}

// --- Save As ----------------------------------------------------------------------

void MainWindow::SaveAsClicked() {
    m_progress->clear();
    FileDialog& dialog = m_platform.fileDialog();
    // Say why there is nothing to save before the user picks a name for it.
    if (m_runner.IsRunning()) {
        Tell(tr("The picture is still being shrunk. Save it once the New Size column is filled."));
        return;
    }
    // Also catches a second Save As after the work file has been renamed to its target.
    if (!m_platform.files().FileExists(m_state.WorkFile)) {
        Tell(tr("There is no shrunk picture to save. Select a file, or press Resize, first."));
        return;
    }
    // Choosing a target changes the dialog's file name, which is also the current picture, so the
    // old name is kept to put back if the target is refused.
    const QString current = dialog.FileName();
    dialog.SetCancelError(true);
    if (dialog.ChooseSaveFile()) {
        // The flag keeps its value from an earlier save, so it is cleared before SaveWorkFileTo
        // may set it.
        NotSaved = false;
        const QString chosen = dialog.FileName();
        if (const std::optional<QString> refused = CannotSaveAt(chosen)) {
            // Nothing changes, not even which picture is current.
            dialog.SetFileName(current);
            Tell(*refused);
        } else if (SaveWorkFileTo(chosen) && !NotSaved) {
            m_savedPicture = chosen;
            mnuFileSendMail->setEnabled(true);
            lblFileName->setText(chosen);
            // The dialog now names the saved picture, so the Original column and the prediction
            // move on to it, and another Resize shrinks the saved picture further.
            if (ShowOriginalSize())
                cmdSaveAs->setEnabled(false);
        }
    }
    // The dialog is shared with Select File, so the setting is undone after a save, a refusal and
    // a cancel alike.
    dialog.SetCancelError(false);
}

// Names at which a picture cannot be saved: asking to overwrite them would
// mislead, and replacing them would lose what they are.
std::optional<QString> MainWindow::CannotSaveAt(const QString& target) const {
    switch (m_platform.files().KindOf(target)) {
        case PathKind::Folder:
            return tr("\"%1\" is a folder. Choose a name for the picture in it, or another name.")
                .arg(target);
        case PathKind::DanglingLink:
            return tr("\"%1\" is a link to a file that no longer exists, so the picture was not "
                      "saved there. Choose another name, or remove the link first.")
                .arg(target);
        case PathKind::Other:
            return tr("\"%1\" is not a file, so the picture cannot be saved there. Choose "
                      "another name.")
                .arg(target);
        // A free name and an ordinary file are both acceptable; SaveWorkFileTo asks before it
        // replaces the file. With no default case, a compiler that checks switches can point out a
        // newly added kind.
        case PathKind::Nothing:
        case PathKind::File:
            break;
    }
    return std::nullopt;
}

// Puts the work file at the target and tells the user about every outcome that is not a save.
// False means that the operation failed; true with NotSaved set means that the user chose not to
// replace the existing file.
bool MainWindow::SaveWorkFileTo(const QString& target) {
    FileSystem& files = m_platform.files();
    // With nothing at the target there is nothing to ask about or to keep, so a plain rename does.
    if (!files.FileExists(target)) {
        if (const Status moved = files.RenameFile(m_state.WorkFile, target); !moved) {
            Tell(tr("The picture was not saved.\n\n%1").arg(moved.reason()));
            return false;
        }
        return true;
    }
    MessageBoxes& messages = m_platform.messages();
    if (messages.ShowMessage(tr("Overwrite existing file?"),
                             MessageCode::YesNo | MessageCode::Critical,
                             tr("Overwrite original")) != MessageAnswer::Yes) {
        Tell(tr("File not saved!"));
        NotSaved = true;
        return true;
    }
    // The trash gets a second name for the old picture, so its own name
    // keeps showing it, whole, until the new one takes its place.
    const Result<QString> trashed = m_platform.trash().KeepInTrash(target);
    // Without a trash copy the replacement cannot be undone, so a second consent is asked for. The
    // first Yes only covered overwriting.
    if (!trashed &&
        messages.ShowMessage(tr("The file to be replaced cannot be put in the trash, "
                                "so it could not be brought back afterwards.\n\n%1"
                                "\n\nReplace it anyway?")
                                 .arg(trashed.reason()),
                             MessageCode::YesNo | MessageCode::Exclamation) != MessageAnswer::Yes) {
        Tell(tr("File not saved!"));
        NotSaved = true;
        return true;
    }
    // Comes last, after both questions and the trash copy, so declining at any point leaves the
    // target and the work file as they were.
    if (const Status replaced = files.ReplaceFile(m_state.WorkFile, target); !replaced) {
        // The old picture was not replaced, so its trash entry is taken back; there is one to take
        // back only if KeepInTrash succeeded.
        if (trashed)
            m_platform.trash().Withdraw(*trashed);
        Tell(tr("The picture was not saved.\n\n%1").arg(replaced.reason()));
        return false;
    }
    m_progress->setText(trashed ? tr("The old picture is in the trash: %1").arg(*trashed)
                                : tr("The old picture was replaced without a copy in the trash."));
    return true;
}

// --- Send by E-mail -----------------------------------------------------------------

void MainWindow::SendMailClicked() {
    m_progress->clear();
    // A local copy, because the handler below may run after this method returns, when a later Save
    // As could have changed m_savedPicture. The message then still names the picture that was
    // meant to be sent.
    const QString picture = m_savedPicture;
    // The menu item stays enabled after a save, but the file may have been moved or deleted since,
    // so it is checked on each use.
    if (!m_platform.files().FileExists(picture)) {
        Tell(tr("The saved picture \"%1\" is no longer there. Save the picture again, then send "
                "it.")
                 .arg(picture));
        return;
    }
    m_platform.mail().ComposeWithAttachment(picture, [this, picture](const QString& reason) {
        Tell(tr("No mail program could be started (%1).\n\nThe shrunk picture is saved as:\n%2\n\n"
                "Attach it to a new message in your mail program.")
                 .arg(reason, picture));
    });
    m_progress->setText(tr("Opening a new message with %1 attached\u2026").arg(picture));
}

// --- Other windows ------------------------------------------------------------------

void MainWindow::ConfigureSizesClicked() {
    // The callback puts the newly configured percentage on the slider, and if that moves it, a new
    // prediction is scheduled under the new thresholds.
    ConfigureWindow frmConfigure(
        m_thresholds, m_platform.settings(), m_platform.messages(),
        [this] { SetSliderPercent(m_thresholds.ResizePercent); }, this);
    frmConfigure.exec();
    // New thresholds recolour a prediction already shown.
    if (m_predicted && lblPrediction->isVisible())
        ShowPrediction();
}

void MainWindow::HelpInstructionsClicked() {
    // The window lives on the stack for one modal run, so the manual is read afresh each time it
    // is opened.
    InstructionsWindow frmInstructions(m_platform.appInfo(), m_platform.messages(),
                                       m_platform.clipboard(), this);
    frmInstructions.exec();
}

void MainWindow::HelpAboutClicked() {
    AboutWindow frmAbout(m_platform.launcher(), m_platform.systemInfo(), m_platform.messages(),
                         this);
    frmAbout.exec();
}

}  // namespace pixcinch
