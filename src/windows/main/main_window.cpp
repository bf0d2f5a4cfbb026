#include "windows/main/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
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

namespace pixcinch {

using layout::MakeLabel;
using layout::Place;

namespace {

constexpr int kMarginTwips = 360;

}  // namespace

MainWindow::MainWindow(Platform& platform, Thresholds& thresholds, QWidget* parent)
    : QMainWindow(parent),
      m_platform(platform),
      m_thresholds(thresholds),
      m_runner(platform.clock(), platform.editor(), [this] { return ScriptInputs(); }) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppInfo::AppTitle());
    setWindowIcon(ApplicationIcon());
    CreateControls();
    CreateMenus();
    m_runner.SetProgressHandler([this](int step) { OnRunProgress(step); });
    m_runner.SetFinishedHandler([this](const RunOutcome& outcome) { OnRunFinished(outcome); });
    Load();
}

MainWindow::~MainWindow() = default;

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
    cmdResize->setEnabled(false);
    cmdSaveAs = Place(new QPushButton(tr("Save &As"), client), "cmdSaveAs",
                      TwipsRect(5760, 6240, 1455, 495));
    cmdSaveAs->setEnabled(false);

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
    for (const QWidget* child :
         client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        used |= child->geometry();
    client->setMinimumSize(used.right() + Px(kMarginTwips), used.bottom() + Px(kMarginTwips));
}

void MainWindow::CreateMenus() {
    QMenu* mnuFile = menuBar()->addMenu(tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileSaveAs = mnuFile->addAction(tr("Save As"));
    mnuFileSaveAs->setObjectName(QStringLiteral("mnuFileSaveAs"));
    mnuFileSaveAs->setEnabled(false);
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
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuConfigureSizes, &QAction::triggered, this, &MainWindow::ConfigureSizesClicked);
    connect(mnuHelpInstructions, &QAction::triggered, this, &MainWindow::HelpInstructionsClicked);
    connect(mnuHelpAbout, &QAction::triggered, this, &MainWindow::HelpAboutClicked);
}

void MainWindow::Load() {
    const QStringList replaced = LoadThresholds(m_thresholds, m_platform.settings());
    SetSliderPercent(m_thresholds.ResizePercent);
    m_state = ComputeStartState(m_platform.appInfo(), m_platform.environment());

    adjustSize();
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
    lblSliderValue->setText(PercentLabel(Slider1->value()));
}

void MainWindow::OnSliderChanged(int value) {
    lblSliderValue->setText(PercentLabel(value));
}

void MainWindow::Tell(const QString& text) {
    m_platform.messages().ShowMessage(text, MessageCode::OkOnly);
}

// --- Select File and Resize ---------------------------------------------------

void MainWindow::SelectFileClicked() {
    FileDialog& dialog = m_platform.fileDialog();
    if (!RemoveStaleWorkFile())
        return;
    dialog.SetFlags(4);
    dialog.SetFilter(QStringLiteral("jpg files (*.jpg)|*.jpg"));
    // Cancel keeps the dialog's file name, so after an earlier choice the
    // handler carries on with that picture.
    dialog.ChooseOpenFile();
    if (dialog.FileName().isEmpty())
        return;
    lblFileName->setText(dialog.FileName());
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
    StartResize();
    cmdResize->setEnabled(true);
    cmdSaveAs->setEnabled(true);
    mnuFileSaveAs->setEnabled(true);
}

void MainWindow::ResizeClicked() {
    if (!RemoveStaleWorkFile())
        return;
    StartResize();
    cmdSaveAs->setEnabled(true);
}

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

bool MainWindow::StartResize() {
    ClearColumn(m_new);
    const Status started = m_runner.StartResize();
    if (!started) {
        m_progress->clear();
        Tell(tr("The picture cannot be shrunk.\n\n%1").arg(started.reason()));
        return false;
    }
    return true;
}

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
    m_progress->clear();
    m_lastRun = outcome;
    if (outcome.kind == RunOutcome::Kind::Failed) {
        QString text = outcome.problem;
        if (!outcome.lastEditorError.isEmpty())
            text += tr("\n\nThe editor said: %1").arg(outcome.lastEditorError);
        Tell(text);
        return;
    }
    ShowNewSize();
}

// --- The size report ------------------------------------------------------------

bool MainWindow::ShowOriginalSize() {
    return FillColumn(m_original, m_platform.fileDialog().FileName());
}

void MainWindow::ShowNewSize() {
    if (!m_platform.files().FileExists(m_state.WorkFile)) {
        QString text = tr("The image editor produced no picture.");
        if (!m_lastRun.lastEditorError.isEmpty())
            text += tr("\n\nThe editor said: %1").arg(m_lastRun.lastEditorError);
        ClearColumn(m_new);
        Tell(text);
        return;
    }
    FillColumn(m_new, m_state.WorkFile);
}

bool MainWindow::FillColumn(const Column& column, const QString& path) {
    const Result<ColumnReport> report = MeasureColumn(path, m_thresholds, m_platform.files());
    if (!report) {
        ClearColumn(column);
        Tell(report.reason());
        return false;
    }
    column.width->setText(report->width.text);
    column.widthCircle->SetColor(report->width.color, report->width.why);
    column.height->setText(report->height.text);
    column.heightCircle->SetColor(report->height.color, report->height.why);
    column.fileSize->setText(report->fileSize.text);
    column.fileSizeCircle->SetColor(report->fileSize.color, report->fileSize.why);
    return true;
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
    FileDialog& dialog = m_platform.fileDialog();
    // Say why there is nothing to save before the user picks a name for it.
    if (m_runner.IsRunning()) {
        Tell(tr("The picture is still being shrunk. Save it once the New Size column is filled."));
        return;
    }
    if (!m_platform.files().FileExists(m_state.WorkFile)) {
        Tell(tr("There is no shrunk picture to save. Select a file, or press Resize, first."));
        return;
    }
    const QString current = dialog.FileName();
    dialog.SetCancelError(true);
    if (dialog.ChooseSaveFile()) {
        NotSaved = false;
        const QString chosen = dialog.FileName();
        if (const std::optional<QString> refused = CannotSaveAt(chosen)) {
            // Nothing changes, not even which picture is current.
            dialog.SetFileName(current);
            Tell(*refused);
        } else if (SaveWorkFileTo(chosen) && !NotSaved) {
            lblFileName->setText(chosen);
            if (ShowOriginalSize())
                cmdSaveAs->setEnabled(false);
        }
    }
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
        case PathKind::Nothing:
        case PathKind::File:
            break;
    }
    return std::nullopt;
}

bool MainWindow::SaveWorkFileTo(const QString& target) {
    FileSystem& files = m_platform.files();
    Status saved = Status::Ok();
    if (files.FileExists(target)) {
        const int answer = m_platform.messages().ShowMessage(
            tr("Overwrite existing file?"), MessageCode::YesNo | MessageCode::Critical,
            tr("Overwrite original"));
        if (answer != MessageAnswer::Yes) {
            Tell(tr("File not saved!"));
            NotSaved = true;
            return true;
        }
        // The old file stays whole until the new one has taken its place.
        saved = files.ReplaceFile(m_state.WorkFile, target);
    } else {
        saved = files.RenameFile(m_state.WorkFile, target);
    }
    if (!saved) {
        Tell(tr("The picture was not saved.\n\n%1").arg(saved.reason()));
        return false;
    }
    return true;
}

// --- Other windows ------------------------------------------------------------------

void MainWindow::ConfigureSizesClicked() {
    ConfigureWindow frmConfigure(
        m_thresholds, m_platform.settings(), m_platform.messages(),
        [this] { SetSliderPercent(m_thresholds.ResizePercent); }, this);
    frmConfigure.exec();
}

void MainWindow::HelpInstructionsClicked() {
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
