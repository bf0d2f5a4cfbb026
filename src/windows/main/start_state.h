#pragma once

#include <QString>
#include <QStringList>

namespace pixcinch {

class AppInfo;
class Environment;

// What the main window works out once when it loads and never changes.
struct MainWindowState {
    QString AppDir;           // the program's directory, ending in a separator
    float OsVersion = 0;      // only ever compared with 6
    QString WorkFile;         // where a shrink run leaves its picture; empty when unusable
    QString WorkDir;          // the folder of the work file
    QString KeysTempDir;      // the work file's directory, written in keystroke notation
    QString WorkFileProblem;  // why there is no work file, for the user
};

// Works the state out in its fixed order. On systems of version 6 and later
// the work file lives in a private per-user folder (under TMP when it is set)
// rather than at a fixed name in a shared place, where another user could
// plant a link or a file.
MainWindowState ComputeStartState(const AppInfo& app, Environment& environment);

// The temporary files the editor makes beside the work file while it saves;
// an editor ended during a save leaves them behind.
QStringList EditorTemporaryNames();

}  // namespace pixcinch
