#include "frontends/qt/windows/dialogs/instructions_window.h"

#include <QPushButton>
#include <QTextEdit>

#include "frontends/qt/qt_text.h"
#include "frontends/qt/rtf/rtfreader.h"
#include "frontends/qt/windows/common/layout.h"

namespace pixcinch {

InstructionsWindow::InstructionsWindow(const AppInfo& app, MessageBoxes& messages,
                                       Clipboard& clipboard, QWidget* parent)
    : QDialog(parent),
      m_controls(InstructionsWindowDesign(), this, this),
      m_view(m_controls, this),
      m_presenter(m_view, app, messages, clipboard) {
    layout::MakeFixedDialog(this);
    auto* view = m_controls.get<QTextEdit>("RichTextBox1");
    view->setReadOnly(true);
    // Selectable so a passage can be copied; links are not followed, as the
    // manual is a document, not a browser.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    connect(m_controls.get<QPushButton>("cmdExit"), &QPushButton::clicked, this,
            [this] { m_presenter.ExitClicked(); });

    const WindowDesign& design = InstructionsWindowDesign();
    layout::SizeClientArea(this, QSize(design.outer.width, design.outer.height),
                           design.marginTwips);
    m_presenter.Load();
}

QString InstructionsWindow::ManualPath(const QString& appPath) {
    return Q(InstructionsPresenter::ManualPath(U(appPath)));
}

Status InstructionsWindow::View::LoadRichText(const std::string& path) {
    auto* view = m_controls.get<QTextEdit>("RichTextBox1");
    // The reader leaves the view untouched on any failure.
    const rtf::LoadResult loaded = rtf::LoadRichTextFile(*view->document(), Q(path));
    if (!loaded.ok())
        return Status::Failure(U(loaded.detail));
    // The view's cursor followed the reader to the end; the user starts
    // reading at the top.
    view->moveCursor(QTextCursor::Start);
    return Status::Ok();
}

}  // namespace pixcinch
