/*
 * Works out the main window's paths once: the program's folder, then, depending on the system
 * version, where a shrink run leaves its picture. The name patterns of the editor's leftovers come
 * from the same file name constant, so the two stay in step.
 */
#include "core/windows/main/start_state.h"

#include "core/automation/keynotation.h"
#include "core/platform/app_info.h"
#include "core/platform/environment.h"

namespace pixcinch {
namespace {

const std::string kWorkFileName = "smaller.jpg";

}  // namespace

MainWindowState ComputeStartState(const AppInfo& app, Environment& environment) {
    MainWindowState state;
    const char separator = environment.PathSeparator();

    state.AppDir = app.AppPath();
    if (state.AppDir.empty() || state.AppDir.back() != separator)
        state.AppDir += separator;

    state.OsVersion = environment.OsVersionNumber();

    const std::string tmp = environment.EnvironmentValue("TMP");
    // If the private folder cannot be had, WorkFile, WorkDir and KeysTempDir stay empty and only
    // WorkFileProblem is filled.
    if (state.OsVersion >= 6) {
        const Result<std::string> workDir = environment.PrivateWorkDirectory(tmp);
        if (workDir) {
            state.WorkDir = *workDir;
            state.WorkFile = *workDir + separator + kWorkFileName;
            state.KeysTempDir = keys::EscapeLiteral(*workDir);
        } else {
            state.WorkFileProblem = workDir.reason();
        }
    } else {
        state.WorkDir = app.AppPath();
        state.WorkFile = state.AppDir + kWorkFileName;
        state.KeysTempDir = keys::EscapeLiteral(tmp);
    }
    return state;
}

std::vector<std::string> EditorTemporaryNames() {
    return EditorTemporaryNames(kWorkFileName);
}

std::vector<std::string> EditorTemporaryNames(const std::string& savedName) {
    // The editor writes each file under a hidden name beside it first
    // (".<name>.<random>.tmp"), and a picture shrunk in several passes goes
    // through hidden files of its own.
    const std::string passes = ".pixcinch-editor-*";
    // For "smaller.jpg" the first pattern is ".smaller.jpg.*.tmp". The last has two leading dots,
    // because a pass file already starts with one when the editor hides it.
    return {"." + savedName + ".*.tmp", passes, "." + passes};
}

}  // namespace pixcinch
