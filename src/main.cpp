#include <QApplication>

#include "platform/platform.h"
#include "rules/thresholds.h"
#include "windows/common/app_icon.h"
#include "windows/main/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(pixcinch::AppInfo::AppTitle());
    QApplication::setWindowIcon(pixcinch::ApplicationIcon());

    const std::unique_ptr<pixcinch::Platform> platform = pixcinch::CreatePlatform();
    pixcinch::Thresholds thresholds;
    pixcinch::MainWindow window(*platform, thresholds);
    window.show();
    return app.exec();
}
