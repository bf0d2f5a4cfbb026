#pragma once

// The main window over fake services, with the system's own files, trash and
// mail hand-over: tests point XDG_DATA_HOME at a temporary folder and put a
// stand-in xdg-email first on PATH.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/rules/thresholds.h"
#include "fakes/fake_platform.h"
#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/indicator_circle.h"
#include "frontends/qt/windows/main/main_window.h"
#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/xdg_email.h"
#include "support/measure_in_process.h"

namespace pixcinch::testing {

// A JPEG of the given pixel size, written with Qt's own encoder.
inline QString WriteJpeg(const QString& path, int width, int height,
                         QColor colour = QColor(40, 120, 200)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "JPEG", 90))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

inline QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct MainWindowRig {
    QTemporaryDir pictures;
    QTemporaryDir work;
    PosixFileSystem files;
    FreedesktopTrash trash;
    QtClock clock;  // the mail hand-over polls on the event loop, as in the program
    XdgEmail mail{clock};
    fakes::FakePlatform platform{files};
    Thresholds thresholds;
    std::unique_ptr<MainWindow> window;

    MainWindowRig() {
        platform.env.workDirectory = U(work.path());
        platform.editors.measure = test::MeasureInProcess;
        platform.trashInUse = &trash;
        platform.mailInUse = &mail;
    }
    MainWindow& Open() {
        window = std::make_unique<MainWindow>(platform, thresholds);
        return *window;
    }
    template <typename T>
    T* Find(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QString Text(const char* label) const { return Find<QLabel>(label)->text(); }
    IndicatorColor Color(const char* shape) const { return Find<IndicatorCircle>(shape)->color(); }
    QString WorkFile() const { return Q(window->state().WorkFile); }
    // Clicks, and lets whatever the click has measured be measured.
    void Click(const char* button) {
        Find<QPushButton>(button)->click();
        platform.work.FinishAll();
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& shown : platform.messageBoxes.shown)
            texts << Q(shown.text);
        return texts;
    }
    // What the editor was sent in the last run.
    QStringList Records() const { return Q(platform.editors.records()); }
    // Lets the key script run to its end, the editor "saving" `result`,
    // which is then measured.
    void FinishRun(const QString& result) {
        platform.fakeClock.Advance(13'500);
        QFile::copy(result, WorkFile());
        platform.fakeClock.Advance(6'000);
        platform.work.FinishAll();
    }
    // Selects `photo`, shrinks it into `result` and saves that as `target`.
    void SaveShrunk(const QString& photo, const QString& result, const QString& target) {
        platform.dialog.answers = {U(photo), U(target)};
        Click("cmdSelectFile");
        FinishRun(result);
        Click("cmdSaveAs");
    }
};

}  // namespace pixcinch::testing
