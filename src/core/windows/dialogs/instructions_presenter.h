#pragma once

#include <string>
#include <vector>

#include "core/platform/status.h"
#include "core/windows/window_view.h"

namespace pixcinch {

class AppInfo;
class Clipboard;
class MessageBoxes;

// The Instructions window as its presenter needs it: a view that can show a
// rich-text document.
class InstructionsView : public WindowView {
public:
    // Shows the rich-text file in RichTextBox1 from its top. On any failure
    // the view is left as it was.
    virtual Status LoadRichText(const std::string& path) = 0;
};

// Shows the manual kept with the program. When it cannot be shown, for
// whatever reason, the user is told so and finds its download address on the
// clipboard.
class InstructionsPresenter {
public:
    InstructionsPresenter(InstructionsView& view, const AppInfo& app, MessageBoxes& messages,
                          Clipboard& clipboard);

    void Load();
    void ExitClicked();

    // The manual inside appPath, with one separator even at a file-system root.
    static std::string ManualPath(const std::string& appPath);
    // Where the manual is looked for, in order: an installed copy's data
    // folder, then beside the program.
    static std::vector<std::string> ManualPaths(const std::string& appPath);
    static std::string DownloadAddress();

private:
    InstructionsView& m_view;
    const AppInfo& m_app;
    MessageBoxes& m_messages;
    Clipboard& m_clipboard;
};

}  // namespace pixcinch
