/*
 * Builds the about dialog in code and opens the system's information tool from it. The constructor
 * places the controls at their design positions, fills in their texts, then grows the labels and
 * sizes the window around them. That order matters, because the fitting measures the final texts.
 * The information button asks one service for the tool's path and another to start it, and a
 * message box reports when either fails.
 */
#include "windows/dialogs/about_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "platform/app_info.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/system_info.h"
#include "windows/common/app_icon.h"
#include "windows/common/layout.h"
#include "windows/common/twips.h"

namespace pixcinch {

using layout::MakeLabel;
using layout::Place;

namespace {

// A twip is 1/1440 inch, so at 96 dots per inch this is 492 by 333 pixels, and the margin below is
// 8.
constexpr QSize kOuterTwips(7380, 4995);
constexpr int kMarginTwips = 120;
constexpr QChar kCarriageReturn(13);

// Changes one role in a copy of the widget's palette and hands the copy back, so its other colours
// stay as they were. Labels draw their text in WindowText.
void SetTextColor(QWidget* widget, QColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace

// The three services are held by reference and used when the button is clicked, so they must
// outlive the window.
AboutWindow::AboutWindow(ProgramLauncher& launcher, SystemInfoTool& systemInfo,
                         MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), m_launcher(launcher), m_systemInfo(systemInfo), m_messages(messages) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(ApplicationIcon());
    layout::MakeFixedDialog(this);
    // Child widgets inherit this font, so a control that sets none of its own, such as
    // lblDisclaimer, shows at 8 points.
    setFont(layout::InterfaceFont(8));
    CreateControls();
    Load();
    FitControls();
}

QString AboutWindow::NoticeText() {
    const QStringList lines = {
        tr("Pixcinch is free software: you may use, copy and share it, and pass it on to "
           "friends, as long as this notice goes with it."),
        QString(),
        tr("It comes without any warranty. Keep a copy of every picture you care about "
           "before you shrink it."),
        QString(),
        tr("Suggestions and reports of problems are welcome at the address above."),
    };
    // The empty entries become two carriage returns in a row, which makes the blank line between
    // paragraphs. Nothing follows the last line.
    return lines.join(kCarriageReturn);
}

// The dialog is the parent of each control and deletes it, so the member pointers own nothing.
// Labels created with an empty text get theirs in Load.
void AboutWindow::CreateControls() {
    picIcon = Place(new QLabel(this), "picIcon", TwipsRect(240, 240, 540, 540));
    // The design size, drawn anew for the screen's scale rather than blown up.
    picIcon->setPixmap(ApplicationIcon().pixmap(QSize(kIconDesignSize, kIconDesignSize),
                                                picIcon->devicePixelRatioF()));
    picIcon->resize(picIcon->sizeHint());  // sizes itself to the picture

    lblTitle = MakeLabel(this, "lblTitle", QString(), TwipsRect(1050, 240, 3885, 480));
    lblTitle->setFont(layout::InterfaceFont(18, true));
    SetTextColor(lblTitle, QColor(0, 192, 0));

    lblVersion = MakeLabel(this, "lblVersion", QString(), TwipsRect(1080, 895, 5805, 345));
    lblVersion->setFont(layout::InterfaceFont(12));

    lblDescription = MakeLabel(this, "lblDescription", QString(), TwipsRect(1080, 1415, 5805, 330));
    lblDescription->setFont(layout::InterfaceFont(9.75));
    SetTextColor(lblDescription, Qt::black);

    Label1 = MakeLabel(this, "Label1", tr("Questions and ideas: hello@pixcinch.invalid"),
                       TwipsRect(1080, 1920, 5775, 495));
    Label1->setFont(layout::SerifFont(12));
    Label1->setWordWrap(true);
    // Lets the user select the address and copy it; a label's text cannot be selected by default.
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetTextColor(Label1, QColor(0, 0, 255));

    // The separator is a frame without a border, one pixel high, that shows as a line because its
    // background is filled. The width given here is provisional: FitControls sets the final one.
    Line1 = Place(new QFrame(this), "Line1", QRect(Px(120), Px(2520), Px(7320 - 120), 1));
    Line1->setFrameShape(QFrame::NoFrame);
    // Without this the frame would not paint its own Window colour and the line would not be seen.
    Line1->setAutoFillBackground(true);
    QPalette linePalette = Line1->palette();
    linePalette.setColor(QPalette::Window, QColor(224, 224, 224));
    Line1->setPalette(linePalette);

    lblDisclaimer = MakeLabel(this, "lblDisclaimer", QString(), TwipsRect(255, 2625, 3870, 300));
    SetTextColor(lblDisclaimer, Qt::black);

    lblShareware = MakeLabel(this, "lblShareware", QString(), TwipsRect(240, 3000, 5295, 1815));
    lblShareware->setFont(layout::SerifFont(9.75));
    lblShareware->setWordWrap(true);

    cmdOK = Place(new QPushButton(tr("OK"), this), "cmdOK", TwipsRect(5880, 3000, 1380, 585));
    cmdOK->setFont(layout::InterfaceFont(9.75));
    cmdOK->setDefault(true);
    cmdSysInfo = Place(new QPushButton(tr("&System Info..."), this), "cmdSysInfo",
                       TwipsRect(5880, 3840, 1365, 585));
    cmdSysInfo->setFont(layout::InterfaceFont(9.75));
    // In a dialog a push button is auto-default and would take over Enter while it has the focus.
    // Turned off, Enter still means OK.
    cmdSysInfo->setAutoDefault(false);

    // OK is also the cancel button: Escape ends the dialog the same way.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &AboutWindow::StartSysInfo);
}

void AboutWindow::Load() {
    setWindowTitle(tr("About ") + AppInfo::AppTitle());
    lblDescription->setText(tr("This program is designed to shrink JPG pictures for emailing."));
    lblDisclaimer->setText(tr("Copyright \u00A9 2026 The Pixcinch developers"));
    const AppVersionNumber version = AppInfo::AppVersion();
    lblVersion->setText(
        tr("Version %1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision));
    lblTitle->setText(AppInfo::AppTitle());
    // A label does not break lines at a lone carriage return; show the notice
    // with real line breaks and keep the text as built for screen readers.
    const QString notice = NoticeText();
    // The replacement works in place, so it is done on a copy; the notice itself keeps its
    // carriage returns for the description below.
    lblShareware->setText(QString(notice).replace(kCarriageReturn, QLatin1Char('\n')));
    lblShareware->setAccessibleDescription(notice);
}

void AboutWindow::FitControls() {
    // The search also finds picIcon, since the icon is shown in a label.
    for (QLabel* label : findChildren<QLabel*>())
        layout::GrowToFit(label);
    Line1->resize(1, Line1->height());  // spans whatever width the rest needs
    // The window's width is settled here, so the line can be stretched only afterwards. With the
    // line starting at 8 in a window 492 wide, it becomes 476 wide and leaves 8 on both sides.
    layout::SizeClientArea(this, kOuterTwips, kMarginTwips);
    // The separator spans the window, however wide it had to become.
    Line1->resize(width() - 2 * Line1->x(), Line1->height());
}

void AboutWindow::StartSysInfo() {
    // The path is read only when the search succeeded, as the second test is skipped otherwise. A
    // tool that is not found and one that does not start lead to the same message, and the reasons
    // are dropped.
    const Result<QString> program = m_systemInfo.FindSystemInfoProgram();
    if (program.ok() && m_launcher.LaunchProgram(program.value()).ok())
        return;
    m_messages.ShowMessage(tr("System Information Is Unavailable At This Time"),
                           MessageCode::OkOnly);
}

}  // namespace pixcinch
