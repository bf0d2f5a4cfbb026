// How long a preview holds the window's thread: the real preview control on
// Qt's offscreen platform is given the editor's rows and painted at once,
// RUNS times per size; and a list's worth of row thumbnails made into
// pixmaps. Prints one line per case: case, median ms, worst ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "frontends/qt/windows/common/preview_box.h"

using namespace pixcinch;

namespace {

RgbPicture Noise(int width, int height) {
    std::mt19937 random(width * 7919 + height);
    RgbPicture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (std::uint8_t& byte : picture.rgb)
        byte = std::uint8_t(random());
    return picture;
}

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s\t%.2f\t%.2f\n", what, ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(1, std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 31);
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {
        {"main window preview 256x171 (100 %)", 256, 171},
        {"main window preview 512x341 (200 %)", 512, 341},
        {"an answer far over its room, 1920x1280", 1920, 1280},
    };
    for (const auto& size : sizes) {
        PreviewBox box;
        box.resize(258, 194);
        box.show();
        const RgbPicture picture = Noise(size.width, size.height);
        std::vector<double> ms;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            box.SetPicture(picture, QStringLiteral("a picture"));
            box.repaint();
            ms.push_back(clock.nsecsElapsed() / 1e6);
            box.Clear(QString());
        }
        Report(size.name, ms);
    }
    // A screenful of thumbnails arriving at once (the list asks for three at
    // a time, so this is more than one answer ever costs).
    const RgbPicture thumbnail = Noise(96, 64);
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (int row = 0; row < 12; ++row)
            (void)QPixmap::fromImage(ImageOf(thumbnail));
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    Report("12 row thumbnails 96x64 (200 %)", ms);
    return 0;
}
