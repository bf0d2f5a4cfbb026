#include "frontends/qt/windows/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/indicator_circle.h"
#include "frontends/qt/windows/common/preview_box.h"
#include "frontends/qt/windows/common/twips.h"
#include "frontends/qt/windows/compare/compare_window.h"
#include "frontends/qt/windows/dialogs/about_window.h"
#include "frontends/qt/windows/dialogs/configure_window.h"
#include "frontends/qt/windows/dialogs/instructions_window.h"
#include "frontends/qt/windows/several/several_window.h"

namespace pixcinch {

// The closing reason is ignored here: close() leads to closeEvent, so the presenter's own request
// and the title bar button end in the same handler.
MainWindow::View::View(BuiltControls& controls, QMainWindow* window)
    : ControlsView(controls, [window](WindowView::Closing) { window->close(); }),
      m_window(window) {}

void MainWindow::View::SetVisible(std::string_view control, bool visible) {
    if (QWidget* target = m_controls.widget(control))
        target->setVisible(visible);
}

void MainWindow::View::SetToolTip(std::string_view control, const std::string& text) {
    if (QWidget* target = m_controls.widget(control)) {
        target->setToolTip(PlainToolTip(Q(text)));
        // Screen readers would otherwise read the tool tip's markup.
        target->setAccessibleDescription(Q(text));
    }
}

void MainWindow::View::AskForAttention() {
    QApplication::alert(m_window);
}

void MainWindow::View::OpenSeveral(const std::vector<std::string>& pictures) {
    // The cast holds because MainWindow's constructor passes itself as the window.
    static_cast<MainWindow*>(m_window)->OpenSeveral(pictures);
}

void MainWindow::View::OpenCompare() {
    static_cast<MainWindow*>(m_window)->OpenCompare();
}

void MainWindow::View::SetCircle(std::string_view circle, IndicatorColor color,
                                 const std::string& why) {
    if (auto* shape = m_controls.get<IndicatorCircle>(circle))
        shape->SetColor(color, Q(why));
}

int MainWindow::View::SliderValue() const {
    return m_controls.get<QSlider>("Slider1")->value();
}

void MainWindow::View::SetSliderValue(int value) {
    // A value that differs from the current one emits valueChanged, so the presenter's
    // SliderChanged runs before this call returns; setting the same value again emits nothing.
    m_controls.get<QSlider>("Slider1")->setValue(value);
}

// Members are initialised in the order the class declares them, so m_client has to come before
// m_controls, which builds on it, and m_view before m_presenter.
MainWindow::MainWindow(Platform& platform, Thresholds& thresholds, QWidget* parent)
    : QMainWindow(parent),
      m_platform(platform),
      m_thresholds(thresholds),
      m_client(new QWidget(this)),
      m_controls(MainWindowDesign(), this, m_client, menuBar(), statusBar()),
      m_view(m_controls, this),
      m_presenter(m_view, platform, thresholds) {
    // On a screen too small for the design at its scaling, the controls
    // scroll; the menus and the status line stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes over the client as its child but does not resize it, so the size set
    // in SizeAndCentre stands.
    scroll->setWidget(m_client);
    setCentralWidget(scroll);
    setAcceptDrops(true);
    // Connected before Load, so a slider change made while loading already reaches the presenter.
    ConnectEvents();
    m_controls.GrowLabels();
    SizeAndCentre();
    m_presenter.Load();
}

// The Compare window follows the presenter, so it goes first.
MainWindow::~MainWindow() {
    delete m_compare;
}

void MainWindow::OpenPicture(const QString& path) {
    m_presenter.OpenPicture(U(path));
}

void MainWindow::OpenSeveral(const std::vector<std::string>& pictures) {
    // Not from within a drop: the application dropping waits for it to end.
    QTimer::singleShot(0, this, [this, pictures] {
        // The list was captured by value because the caller's vector may be gone when the timer
        // fires. With this window as the timer's context, nothing runs if it is destroyed first.
        SeveralWindow frmSeveral(m_platform, m_thresholds, pictures, this);
        frmSeveral.exec();
    });
}

void MainWindow::OpenCompare() {
    if (!m_compare)
        m_compare = new CompareWindow(
            m_platform.viewer(),
            [this](ResultFollower* follower) { m_presenter.FollowedBy(follower); }, this);
    m_compare->show();
    m_compare->raise();
    m_compare->activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Whatever is dragged in is taken, so that a drop the window cannot use
    // gets an explanation rather than silence.
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // One item per URL, in the order dropped. A drop without URLs, such as plain text, still
    // reaches the presenter, as an empty list.
    std::vector<DroppedItem> items;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            items.push_back({true, U(QDir::toNativeSeparators(url.toLocalFile()))});
        else
            items.push_back({false, U(url.toDisplayString())});
    }
    m_presenter.Dropped(items);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    m_presenter.Closed();
    QMainWindow::closeEvent(event);
}

void MainWindow::ConnectEvents() {
    connect(m_controls.get<QSlider>("Slider1"), &QSlider::valueChanged, this,
            [this](int value) { m_presenter.SliderChanged(value); });
    connect(m_controls.get<QPushButton>("cmdSelectFile"), &QPushButton::clicked, this,
            [this] { m_presenter.SelectFileClicked(); });
    connect(m_controls.get<QPushButton>("cmdResize"), &QPushButton::clicked, this,
            [this] { m_presenter.ResizeClicked(); });
    connect(m_controls.get<QPushButton>("cmdSaveAs"), &QPushButton::clicked, this,
            [this] { m_presenter.SaveAsClicked(); });
    connect(m_controls.action("mnuFileSaveAs"), &QAction::triggered, this,
            [this] { m_presenter.SaveAsClicked(); });
    connect(m_controls.action("mnuFileShrinkSeveral"), &QAction::triggered, this,
            [this] { m_presenter.ShrinkSeveralClicked(); });
    connect(m_controls.action("mnuFileSendMail"), &QAction::triggered, this,
            [this] { m_presenter.SendMailClicked(); });
    connect(m_controls.action("mnuFileExit"), &QAction::triggered, this,
            [this] { m_presenter.ExitClicked(); });
    // The window has no text box, so Ctrl+C is always Copy; the file name's
    // selection is copied from its own context menu.
    connect(m_controls.action("mnuEditCopy"), &QAction::triggered, this,
            [this] { m_presenter.CopyClicked(); });
    connect(m_controls.action("mnuEditPaste"), &QAction::triggered, this,
            [this] { m_presenter.PasteClicked(); });
    connect(m_controls.action("mnuConfigureSizes"), &QAction::triggered, this,
            &MainWindow::ConfigureSizesClicked);
    connect(m_controls.action("mnuViewCompare"), &QAction::triggered, this,
            [this] { m_presenter.CompareClicked(); });
    connect(m_controls.action("mnuHelpInstructions"), &QAction::triggered, this,
            &MainWindow::HelpInstructionsClicked);
    connect(m_controls.action("mnuHelpAbout"), &QAction::triggered, this,
            &MainWindow::HelpAboutClicked);
    for (const char* preview : {"imgOriginal", "imgResult"})
        connect(m_controls.get<PreviewBox>(preview), &PreviewBox::doubleClicked, this,
                [this, preview] { m_presenter.PreviewDoubleClicked(preview); });
}

void MainWindow::SizeAndCentre() {
    // The layout's outer size assumed thin window borders of its day; size the
    // client area to hold every control whole instead.
    const int margin = Px(MainWindowDesign().marginTwips);
    QRect used;
    for (const QWidget* child :
         m_client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        used |= child->geometry();
    // Measured from the children's current geometry, which is why GrowLabels has to run first.
    const QSize client(used.right() + margin, used.bottom() + margin);
    m_client->setMinimumSize(client);
    m_client->resize(client);

    // The whole design where it fits; where it does not, as much as the
    // screen holds, title bar and borders included.
    QSize wanted(client.width(), client.height() + menuBar()->sizeHint().height() +
                                     statusBar()->sizeHint().height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to measure against, the window gets its full size and its position is left to
    // the system.
    if (!screen) {
        resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame width counts twice, for the two opposite sides.
    const int border = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize room =
        available.size() - QSize(border, border + style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // Too low for the screen, the controls scroll up and down only: the
    // window is made wider by the scroll bar where there is room for that.
    if (wanted.height() > room.height())
        wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    // For example, with room for 1364 by 702 and 900 by 800 wanted, a 16-pixel scroll bar makes
    // the width 918 and the height is cut to 702.
    resize(wanted.boundedTo(room));
    QRect frame = frameGeometry();
    frame.moveCenter(available.center());
    // A frame larger than the screen would be centred with its top left corner outside; the
    // maximum pulls it back so the title bar stays reachable.
    move(std::max(frame.left(), available.left()), std::max(frame.top(), available.top()));
}

// --- Other windows ------------------------------------------------------------------

void MainWindow::ConfigureSizesClicked() {
    // The callback runs while the dialog is still open, if its presenter applies the percentage.
    ConfigureWindow frmConfigure(
        m_thresholds, m_platform.settings(), m_platform.messages(),
        [this] { m_presenter.PercentApplied(); }, this);
    frmConfigure.exec();
    // Reached however the dialog ended, cancelling included, since exec returns only once it has
    // closed.
    m_presenter.ConfigureClosed();
}

void MainWindow::HelpInstructionsClicked() {
    InstructionsWindow frmInstructions(m_platform.appInfo(), m_platform.messages(),
                                       m_platform.clipboard(), this);
    // The manual was already loaded by the constructor, so a failure to read it is reported before
    // this.
    frmInstructions.exec();
}

void MainWindow::HelpAboutClicked() {
    AboutWindow frmAbout(m_platform.launcher(), m_platform.systemInfo(), m_platform.messages(),
                         this);
    frmAbout.exec();
}

}  // namespace pixcinch
