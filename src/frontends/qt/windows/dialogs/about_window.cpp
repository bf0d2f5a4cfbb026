#include "frontends/qt/windows/dialogs/about_window.h"

#include <QFrame>
#include <QPushButton>

#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/layout.h"

namespace pixcinch {

AboutWindow::AboutWindow(ProgramLauncher& launcher, SystemInfoTool& systemInfo,
                         MessageBoxes& messages, QWidget* parent)
    : QDialog(parent),
      m_controls(AboutWindowDesign(), this, this),
      m_view(m_controls, DialogCloser(this)),
      m_presenter(m_view, launcher, systemInfo, messages) {
    layout::MakeFixedDialog(this);
    m_controls.get<QPushButton>("cmdSysInfo")->setAutoDefault(false);
    // OK is also the cancel button: Escape ends the dialog the same way.
    connect(m_controls.get<QPushButton>("cmdOK"), &QPushButton::clicked, this,
            [this] { m_presenter.OkClicked(); });
    connect(m_controls.get<QPushButton>("cmdSysInfo"), &QPushButton::clicked, this,
            [this] { m_presenter.SysInfoClicked(); });
    m_presenter.Load();
    FitControls();
}

QString AboutWindow::NoticeText() {
    return Q(AboutPresenter::NoticeText());
}

void AboutWindow::FitControls() {
    m_controls.GrowLabels();
    QWidget* line = m_controls.widget("Line1");
    line->resize(1, line->height());  // spans whatever width the rest needs
    const WindowDesign& design = AboutWindowDesign();
    layout::SizeClientArea(this, QSize(design.outer.width, design.outer.height),
                           design.marginTwips);
    // The separator spans the window, however wide it had to become.
    line->resize(width() - 2 * line->x(), line->height());
}

}  // namespace pixcinch
