#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace pixcinch {

class AppInfo;
class Clipboard;
class MessageBoxes;

// Shows the manual kept with the program. When it cannot be shown, for
// whatever reason, the user is told so and finds its download address on the
// clipboard. The manual is read when the window is built, before it opens.
class InstructionsWindow : public QDialog {
    Q_OBJECT
public:
    InstructionsWindow(const AppInfo& app, MessageBoxes& messages, Clipboard& clipboard,
                       QWidget* parent = nullptr);

    // The manual inside appPath, with one separator even at a file-system root.
    static QString ManualPath(const QString& appPath);
    // Where the manual is looked for, in order: an installed copy's data
    // folder, then beside the program.
    static QStringList ManualPaths(const QString& appPath);
    static QString DownloadAddress();

private:
    void CreateControls();
    void Load(const AppInfo& app, MessageBoxes& messages, Clipboard& clipboard);

    QTextEdit* RichTextBox1 = nullptr;
    QPushButton* cmdExit = nullptr;
};

}  // namespace pixcinch
