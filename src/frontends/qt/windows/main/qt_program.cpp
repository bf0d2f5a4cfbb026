#include "frontends/qt/windows/main/qt_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "core/windows/main/picture_input.h"
#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/app_icon.h"
#include "frontends/qt/windows/main/main_window.h"

namespace {

std::vector<std::string> ArgumentsAfterName(int argc, char* argv[]) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(pixcinch::U(QFile::decodeName(argv[i])));
    return arguments;
}

pixcinch::CommandLine Parse(const std::vector<std::string>& arguments) {
    return pixcinch::ParseCommandLine(arguments, pixcinch::U(QDir::currentPath()),
                                      QDir::separator().toLatin1());
}

// Help and version need no display, so they are answered before the window
// system is reached; anything else is read again once Qt has taken its own
// options (such as -platform) off the command line.
std::optional<int> Answer(const pixcinch::CommandLine& command) {
    using Action = pixcinch::CommandLine::Action;
    switch (command.action) {
        case Action::Help:
            std::fputs(pixcinch::Q(pixcinch::CommandLineHelp()).toLocal8Bit().constData(), stdout);
            return 0;
        case Action::Version:
            std::fputs(pixcinch::Q(pixcinch::CommandLineVersion()).toLocal8Bit().constData(),
                       stdout);
            // Where pictures are parsed, and how locked down that is.
            std::fputs(("Sandbox: " + pixcinch::EditorSandboxSummary()).c_str(), stdout);
            return 0;
        case Action::Error:
            std::fprintf(stderr, "pixcinch: %s\nTry 'pixcinch --help'.\n",
                         pixcinch::Q(command.error).toLocal8Bit().constData());
            return 2;
        case Action::Run:
            break;
    }
    return std::nullopt;
}

}  // namespace

namespace pixcinch {

int RunQtProgram(int argc, char* argv[]) {
    if (const pixcinch::CommandLine early = Parse(ArgumentsAfterName(argc, argv));
        early.action == pixcinch::CommandLine::Action::Help ||
        early.action == pixcinch::CommandLine::Action::Version)
        return *Answer(early);

    QApplication app(argc, argv);
    QApplication::setApplicationName(pixcinch::Q(pixcinch::AppInfo::AppTitle()));
    QGuiApplication::setDesktopFileName(QStringLiteral(PIXCINCH_APP_ID));
    QApplication::setWindowIcon(pixcinch::ApplicationIcon());

    const pixcinch::CommandLine command = Parse(pixcinch::U(QApplication::arguments().mid(1)));
    if (const std::optional<int> answered = Answer(command))
        return *answered;

    const std::unique_ptr<pixcinch::Platform> platform = pixcinch::CreatePlatform();
    pixcinch::Thresholds thresholds;
    pixcinch::MainWindow window(*platform, thresholds);
    window.show();
    if (!command.picture.empty()) {
        // Once the window is up, so that any message appears over it.
        QTimer::singleShot(0, &window,
                           [&window, &command] { window.OpenPicture(Q(command.picture)); });
    }
    return app.exec();
}

}  // namespace pixcinch
