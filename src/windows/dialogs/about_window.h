#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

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
    void StartSysInfo();

    // The notice as built: lines joined by a lone carriage return, an empty
    // line after each of the first two paragraphs.
    static QString NoticeText();

private:
    void CreateControls();
    void Load();
    void FitControls();

    ProgramLauncher& m_launcher;
    SystemInfoTool& m_systemInfo;
    MessageBoxes& m_messages;

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Line1 = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* lblShareware = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
};

}  // namespace pixcinch
