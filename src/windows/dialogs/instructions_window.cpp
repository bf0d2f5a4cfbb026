#include "windows/dialogs/instructions_window.h"

#include <QDir>
#include <QPushButton>
#include <QTextEdit>

#include "platform/app_info.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "windows/common/app_icon.h"
#include "windows/common/layout.h"
#include "windows/common/twips.h"
#include "windows/dialogs/rtf/rtfreader.h"

namespace pixcinch {

using layout::Place;

namespace {

constexpr QSize kOuterTwips(9750, 7020);
constexpr int kMarginTwips = 360;

}  // namespace

InstructionsWindow::InstructionsWindow(const AppInfo& app, MessageBoxes& messages,
                                       Clipboard& clipboard, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmInstructions"));
    setWindowTitle(tr("Instructions"));
    setWindowIcon(ApplicationIcon());
    layout::MakeFixedDialog(this);
    setFont(layout::InterfaceFont(8));
    CreateControls();
    layout::SizeClientArea(this, kOuterTwips, kMarginTwips);
    Load(app, messages, clipboard);
}

QString InstructionsWindow::ManualPath(const QString& appPath) {
    QString path = appPath;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path + QStringLiteral("Pixcinch Instructions.rtf");
}

QStringList InstructionsWindow::ManualPaths(const QString& appPath) {
    return {ManualPath(QDir::cleanPath(appPath + QLatin1Char('/') + AppInfo::DataDirFromAppPath())),
            ManualPath(appPath)};
}

QString InstructionsWindow::DownloadAddress() {
    return QStringLiteral("https://") + QStringLiteral(PIXCINCH_DOWNLOAD_HOST) +
           QStringLiteral("/Pixcinch/Pixcinch%20Instructions.rtf");
}

void InstructionsWindow::CreateControls() {
    RichTextBox1 = Place(new QTextEdit(this), "RichTextBox1", TwipsRect(360, 360, 9015, 5295));
    RichTextBox1->setReadOnly(true);
    // Selectable so a passage can be copied; links are not followed, as the
    // manual is a document, not a browser.
    RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichTextBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichTextBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichTextBox1->setLineWrapMode(QTextEdit::WidgetWidth);

    cmdExit =
        Place(new QPushButton(tr("E&xit"), this), "cmdExit", TwipsRect(4200, 6120, 1455, 495));
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
}

void InstructionsWindow::Load(const AppInfo& app, MessageBoxes& messages, Clipboard& clipboard) {
    // The reader leaves the view untouched on any failure, and every failure
    // (missing, unreadable, not rich text) gets the same answer.
    for (const QString& path : ManualPaths(app.AppPath())) {
        if (rtf::LoadRichTextFile(*RichTextBox1->document(), path).ok()) {
            // The view's cursor followed the reader to the end; the user starts
            // reading at the top.
            RichTextBox1->moveCursor(QTextCursor::Start);
            return;
        }
    }
    messages.ShowMessage(tr("Pixcinch Instructions.rtf file missing!"), MessageCode::OkOnly,
                         AppInfo::AppTitle());
    RichTextBox1->setPlainText(tr("Please download instructions ---> url on clipboard"));
    clipboard.ClipboardClear();
    clipboard.ClipboardSetText(DownloadAddress());
}

}  // namespace pixcinch
