/*
 * Works out the main window's folders and work file path from the program's path, the system
 * version and the TMP variable. The version chooses one of two branches, and on failure the newer
 * one leaves a reason instead of paths.
 */
#include "windows/main/start_state.h"

#include "automation/keynotation.h"
#include "platform/app_info.h"
#include "platform/environment.h"

namespace pixcinch {
namespace {

const QString kWorkFileName = QStringLiteral("smaller.jpg");

QString InKeyNotation(const QString& text) {
    return QString::fromStdString(keys::EscapeLiteral(text.toStdString()));
}

}  // namespace

MainWindowState ComputeStartState(const AppInfo& app, Environment& environment) {
    MainWindowState state;
    const QChar separator = environment.PathSeparator();

    state.AppDir = app.AppPath();
    // A root such as "/" already ends in the separator, and a second one would give "//".
    if (!state.AppDir.endsWith(separator))
        state.AppDir += separator;

    state.OsVersion = environment.OsVersionNumber();

    const QString tmp = environment.EnvironmentValue(QStringLiteral("TMP"));
    if (state.OsVersion >= 6) {
        const Result<QString> workDir = environment.PrivateWorkDirectory(tmp);
        if (workDir) {
            state.WorkDir = *workDir;
            state.WorkFile = *workDir + separator + kWorkFileName;
            state.KeysTempDir = InKeyNotation(*workDir);
        } else {
            // WorkDir, WorkFile and KeysTempDir stay empty here.
            state.WorkFileProblem = workDir.reason();
        }
    } else {
        state.WorkDir = app.AppPath();
        state.WorkFile = state.AppDir + kWorkFileName;
        state.KeysTempDir = InKeyNotation(tmp);
    }
    return state;
}

QStringList EditorTemporaryNames() {
    // The editor writes each file under a hidden name beside it first
    // (".<name>.<random>.tmp"), and a picture shrunk in several passes goes
    // through hidden files of its own.
    const QString passes = QStringLiteral(".pixcinch-editor-*");
    // Gives ".smaller.jpg.*.tmp", ".pixcinch-editor-*" and "..pixcinch-editor-*"; the last has two
    // dots because the pattern brings its own.
    return {QLatin1Char('.') + kWorkFileName + QStringLiteral(".*.tmp"), passes,
            QLatin1Char('.') + passes};
}

}  // namespace pixcinch
