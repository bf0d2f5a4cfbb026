// How long the main window's thread is held when a picture is opened in it.
// A timer ticks on that thread every millisecond from just before the picture
// is opened (as a drop or the command line opens it) until the Original
// column shows its width; the longest gap between two ticks is the longest
// the window could not answer. The program's own services do the work, so
// the run that follows the measuring starts the real editor program, which
// must sit beside this one.
//
// usage: window_stall PICTURE RUNS
// prints one line per run: "<longest gap ms> <until the width showed ms>"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "frontends/qt/windows/main/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_stall PICTURE RUNS\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const int runs = std::atoi(argv[2]);

    const std::unique_ptr<pixcinch::Platform> platform = pixcinch::CreatePlatform();
    pixcinch::Thresholds thresholds;
    pixcinch::MainWindow window(*platform, thresholds);
    QLabel* width = window.findChild<QLabel*>(QStringLiteral("lblWidth"));
    if (!width)
        return 1;

    for (int run = 0; run < runs; ++run) {
        width->clear();
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        qint64 shown = -1;
        QEventLoop loop;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            if (shown < 0 && !width->text().isEmpty()) {
                shown = now;
                loop.quit();
            }
        });
        clock.start();
        beat.start();
        QTimer::singleShot(0, &window, [&] {
            last = clock.nsecsElapsed();
            window.OpenPicture(picture);
        });
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        loop.exec();
        beat.stop();
        if (shown < 0) {
            std::fprintf(stderr, "the picture was not measured within 30 seconds\n");
            return 1;
        }
        std::printf("%.1f %.1f\n", double(longest) / 1e6, double(shown) / 1e6);
        std::fflush(stdout);
        // A short rest, shorter than the pause before a prediction starts.
        QEventLoop rest;
        QTimer::singleShot(50, &rest, &QEventLoop::quit);
        rest.exec();
    }
    return 0;
}
