#include "windows/main/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include "platform/platform.h"
#include "rules/text_conversions.h"
#include "rules/thresholds.h"
#include "windows/common/app_icon.h"
#include "windows/common/indicator_circle.h"
#include "windows/common/twips.h"

namespace pixcinch {
namespace {

constexpr int kMarginTwips = 360;

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* label = Place(new QLabel(caption, parent), name, geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

MainWindow::MainWindow(Platform& platform, Thresholds& thresholds, QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_thresholds(thresholds) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppInfo::AppTitle());
    setWindowIcon(ApplicationIcon());
    CreateControls();
    CreateMenus();
    Load();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The layout was designed for an 8-point interface font.
    QFont font = client->font();
    font.setPointSize(8);
    client->setFont(font);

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

    connect(Slider1, &QSlider::valueChanged, this, &MainWindow::OnSliderChanged);

    // A caption that needs more room than designed (another font, another
    // language) grows to the right rather than being cut off.
    for (QLabel* label : client->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->sizeHint().width() > label->width())
            label->resize(label->sizeHint().width(), label->height());
    }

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

    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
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

}  // namespace pixcinch
