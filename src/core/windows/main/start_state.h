#pragma once

#include <string>
#include <vector>

namespace pixcinch {

class AppInfo;
class Environment;

// What the main window works out once when it loads and never changes.
struct MainWindowState {
    std::string AppDir;           // the program's directory, ending in a separator
    float OsVersion = 0;          // only ever compared with 6
    std::string WorkFile;         // where a shrink run leaves its picture; empty when unusable
    std::string WorkDir;          // the folder of the work file
    std::string KeysTempDir;      // the work file's directory, written in keystroke notation
    std::string WorkFileProblem;  // why there is no work file, for the user
};

// Works the state out in its fixed order. On systems of version 6 and later
// the work file lives in a private per-user folder (under TMP when it is set)
// rather than at a fixed name in a shared place, where another user could
// plant a link or a file.
MainWindowState ComputeStartState(const AppInfo& app, Environment& environment);

// The temporary files the editor makes beside the work file while it saves;
// an editor ended during a save leaves them behind.
std::vector<std::string> EditorTemporaryNames();
// The same for a picture saved as `savedName` ("shrink.jpg").
std::vector<std::string> EditorTemporaryNames(const std::string& savedName);

}  // namespace pixcinch
