// The Shrink Several Pictures window with the program's own services on
// Qt's offscreen platform, timed from outside: how long finding a size
// limit's percentage takes, from the number typed to the slider moved, and
// how long Shrink All takes at a percentage. The folder dialog answers with
// the given folder and every question with No; the editor program must sit
// beside this one.
//
// usage: several_bench START-PERCENT LIMIT-MB SHRINK-PERCENT OUT-FOLDER PICTURE...
// prints: "limit <seconds> <percent found>" and "shrink <seconds> <pictures saved>"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "frontends/qt/windows/several/several_window.h"

namespace {

using namespace pixcinch;

// Answers the folder dialog with one folder and the rest as the real one does.
class FolderAnswer final : public FileDialog {
public:
    explicit FolderAnswer(std::string folder) : m_folder(std::move(folder)) {}

protected:
    std::optional<std::string> Ask(Mode) override { return std::nullopt; }
    std::vector<std::string> AskOpenFiles(const std::string&) override { return {}; }
    std::optional<std::string> AskFolder(const std::string&) override { return m_folder; }

private:
    std::string m_folder;
};

class SayNo final : public MessageBoxes {
public:
    int ShowMessage(const std::string& text, int, const std::string&) override {
        last = text;
        return MessageAnswer::No;
    }
    std::string last;
};

// The program's own services, but for the two that would wait for a person.
struct BenchPlatform final : Platform {
    BenchPlatform(std::unique_ptr<Platform> real, std::string folder)
        : real(std::move(real)), dialog(std::move(folder)) {}
    std::unique_ptr<Platform> real;
    FolderAnswer dialog;
    SayNo answers;
    AppInfo& appInfo() override { return real->appInfo(); }
    Environment& environment() override { return real->environment(); }
    FileSystem& files() override { return real->files(); }
    FileDialog& fileDialog() override { return dialog; }
    MessageBoxes& messages() override { return answers; }
    ProgramLauncher& launcher() override { return real->launcher(); }
    SettingsStore& settings() override { return real->settings(); }
    Clipboard& clipboard() override { return real->clipboard(); }
    Clock& clock() override { return real->clock(); }
    SystemInfoTool& systemInfo() override { return real->systemInfo(); }
    EditorLauncher& editor() override { return real->editor(); }
    Trash& trash() override { return real->trash(); }
    MailProgram& mail() override { return real->mail(); }
    Background& background() override { return real->background(); }
};

// Runs the event loop until `done` says so; false after `seconds`.
bool Until(const std::function<bool()>& done, int seconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: several_bench START-PERCENT LIMIT-MB SHRINK-PERCENT OUT PICTURE...\n");
        return 2;
    }
    std::vector<std::string> pictures(argv + 5, argv + argc);
    BenchPlatform platform(CreatePlatform(), argv[4]);
    Thresholds thresholds;
    thresholds.ResizePercent = std::int16_t(std::atoi(argv[1]));
    SeveralWindow window(platform, thresholds, pictures);
    const auto label = [&](const char* name) {
        return window.findChild<QLabel*>(QLatin1String(name))->text();
    };

    // Settled: every picture measured and predicted at the start percentage.
    if (!Until([&] { return label("lblTotal").contains(QLatin1String("bytes")); }, 600)) {
        std::fprintf(stderr, "the total was never worked out: %s\n", qPrintable(label("lblTotal")));
        return 1;
    }

    auto* limit = window.findChild<QLineEdit*>(QStringLiteral("txtLimit"));
    QElapsedTimer clock;
    clock.start();
    limit->setText(QString::fromLocal8Bit(argv[2]));
    emit limit->textEdited(limit->text());
    if (!Until(
            [&] {
                return label("lblFit").startsWith(QLatin1String("At ")) ||
                       label("lblFit").startsWith(QLatin1String("Even"));
            },
            600)) {
        std::fprintf(stderr, "no percentage found: %s\n", qPrintable(label("lblFit")));
        return 1;
    }
    std::printf("limit %.3f %d\n", clock.nsecsElapsed() / 1e9, window.presenter().Percent());

    window.findChild<QSlider*>(QStringLiteral("sldPercent"))->setValue(std::atoi(argv[3]));
    clock.restart();
    window.findChild<QPushButton*>(QStringLiteral("cmdShrinkAll"))->click();
    if (!Until([&] { return !window.presenter().IsShrinking(); }, 900)) {
        std::fprintf(stderr, "Shrink All did not end\n");
        return 1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("shrink %.3f %s\n", seconds, platform.answers.last.substr(0, 2).c_str());
    return 0;
}
