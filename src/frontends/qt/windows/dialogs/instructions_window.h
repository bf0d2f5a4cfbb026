#pragma once

#include <QDialog>

#include "core/windows/dialogs/instructions_presenter.h"
#include "frontends/qt/windows/common/built_controls.h"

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

private:
    class View final : public ControlsView<InstructionsView> {
    public:
        View(BuiltControls& controls, QDialog* dialog)
            : ControlsView(controls, DialogCloser(dialog)) {}
        Status LoadRichText(const std::string& path) override;
    };

    BuiltControls m_controls;
    View m_view;
    InstructionsPresenter m_presenter;
};

}  // namespace pixcinch
