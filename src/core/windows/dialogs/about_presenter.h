#pragma once

#include <string>

namespace pixcinch {

class MessageBoxes;
class ProgramLauncher;
class SystemInfoTool;
class WindowView;

// The About window's state and handlers: the program's title, version and
// description, and a way to the system's own information tool.
class AboutPresenter {
public:
    AboutPresenter(WindowView& view, ProgramLauncher& launcher, SystemInfoTool& systemInfo,
                   MessageBoxes& messages);

    void Load();
    void OkClicked();
    void SysInfoClicked() { StartSysInfo(); }

    // Starts the system's information tool, or tells the user it cannot.
    void StartSysInfo();

    // The notice as built: lines joined by a lone carriage return, an empty
    // line after each of the first two paragraphs.
    static std::string NoticeText();

private:
    WindowView& m_view;
    ProgramLauncher& m_launcher;
    SystemInfoTool& m_systemInfo;
    MessageBoxes& m_messages;
};

}  // namespace pixcinch
