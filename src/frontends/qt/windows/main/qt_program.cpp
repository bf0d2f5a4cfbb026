#include "frontends/qt/windows/main/qt_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "core/windows/main/picture_input.h"
#include "frontends/qt/platform/plugin_folders.h"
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

// The options Qt's application objects take for themselves, as their
// documentation lists them, and whether a value follows each one.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true},
    {"qwindowicon", true},   {"qwindowtitle", true},
    {"session", true},       {"display", true},
    {"geometry", true},      {"name", true},
    {"title", true},         {"style", true},
    {"stylesheet", true},    {"reverse", false},
    {"widgetcount", false},  {"nograb", false},
    {"dograb", false},
};

// The arguments without Qt's own options, so that the rest can be judged
// before Qt is started.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments) {
    std::vector<std::string> ours;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            ours.insert(ours.end(), arguments.begin() + std::ptrdiff_t(i), arguments.end());
            break;
        }
        std::string_view name = argument;
        if (name.substr(0, 2) == "--")
            name.remove_prefix(2);
        else if (name.substr(0, 1) == "-")
            name.remove_prefix(1);
        else {
            ours.push_back(argument);
            continue;
        }
        const std::size_t equals = name.find('=');
        const bool valueAttached = equals != std::string_view::npos;
        name = name.substr(0, equals);
        const auto option = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                         [name](const QtOption& o) { return o.name == name; });
        if (option == std::end(kQtOptions))
            ours.push_back(argument);
        else if (option->takesValue && !valueAttached)
            ++i;
    }
    return ours;
}

// Help, version and a bad option need no display, so they are answered
// before the window system is reached; anything else is read again once Qt has taken its own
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
    if (const std::optional<int> answered =
            Answer(Parse(WithoutQtOptions(ArgumentsAfterName(argc, argv)))))
        return *answered;

    const PluginsWithoutPictureFormats plugins;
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
    if (command.pictures.size() == 1) {
        // Once the window is up, so that any message appears over it.
        QTimer::singleShot(
            0, &window, [&window, &command] { window.OpenPicture(Q(command.pictures.front())); });
    } else if (command.pictures.size() > 1) {
        window.OpenSeveral(command.pictures);
    }
    return app.exec();
}

}  // namespace pixcinch
