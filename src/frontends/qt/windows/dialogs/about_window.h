#pragma once

#include <QDialog>

#include "core/windows/dialogs/about_presenter.h"
#include "frontends/qt/windows/common/built_controls.h"

namespace pixcinch {

class MessageBoxes;
class ProgramLauncher;
class SystemInfoTool;

// The program's title, version and description, and a way to the system's
// own information tool.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(ProgramLauncher& launcher, SystemInfoTool& systemInfo, MessageBoxes& messages,
                QWidget* parent = nullptr);

    // Starts the system's information tool, or tells the user it cannot.
    void StartSysInfo() { m_presenter.StartSysInfo(); }

    // The notice as built: lines joined by a lone carriage return, an empty
    // line after each of the first two paragraphs.
    static QString NoticeText();

private:
    void FitControls();

    BuiltControls m_controls;
    ControlsView<> m_view;
    AboutPresenter m_presenter;
};

}  // namespace pixcinch
