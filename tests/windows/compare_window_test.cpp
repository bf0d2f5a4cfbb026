// The Compare window in Qt over a view session the test answers by hand:
// View > Compare and Ctrl+K open it once the picture is measured, its keys
// do what its hint says, and the original is drawn left of the divider and
// the result right of it.

#include "frontends/qt/windows/compare/compare_window.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QtTest>

#include "frontends/qt/windows/common/pixel_area.h"
#include "windows/main_window_rig.h"

using namespace pixcinch;
using namespace pixcinch::testing;
using fakes::FakePictureViewer;

namespace {

RgbPicture Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbPicture picture{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        picture.rgb.insert(picture.rgb.end(), {r, g, b});
    return picture;
}

struct Rig : MainWindowRig {
    CompareWindow* compare = nullptr;

    // The main window with a measured picture, its Compare window open and
    // its session holding a 4000 × 3000 original and a 2000 × 1500 result.
    void OpenCompare() {
        Open().show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // A photograph of the repository's, not one Qt writes: writing one
        // would load Qt's own image-format plugin into this process.
        const char* photos = std::getenv("PIXCINCH_PHOTOS");
        const QString photo = pictures.filePath("photo.jpg");
        QVERIFY(QFile::copy(
            QString::fromUtf8(photos ? photos : "tests/data/photos") + "/cmyk-150x103-adobe.jpg",
            photo));
        window->OpenPicture(photo);
        platform.work.FinishAll();
        QVERIFY(Find<QAction>("mnuViewCompare")->isEnabled());
        QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
        compare = window->findChild<CompareWindow*>("frmCompare");
        QVERIFY(compare);
        QVERIFY(QTest::qWaitForWindowExposed(compare));
        QCOMPARE(platform.pictures.sessions.size(), std::size_t(1));
        QCOMPARE(Session().original, U(photo));
        Session().ready(ComparedSizes{4000, 3000, 0, 0});
        platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
        QVERIFY(!platform.editors.predictions.empty());
        platform.editors.predictions.back()->done(PredictedRun{2000, 1500, 412345, {}});
        QCOMPARE(Session().results.size(), std::size_t(1));
        Session().resultDone(ComparedSizes{4000, 3000, 2000, 1500});
    }
    FakePictureViewer::Session& Session() { return *platform.pictures.sessions.back(); }
    PixelArea* Area() const { return compare->findChild<PixelArea*>("picCompare"); }
    QString Label(const char* name) const { return compare->findChild<QLabel*>(name)->text(); }
    // The original answers red, the result blue.
    void Answer() {
        auto regions = std::move(Session().regions);
        Session().regions.clear();
        for (auto& asked : regions)
            asked.done(asked.region.picture == ComparedPicture::Original
                           ? Filled(asked.region.outWidth, asked.region.outHeight, 255, 0, 0)
                           : Filled(asked.region.outWidth, asked.region.outHeight, 0, 0, 255));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Area(), key, modifiers);
    }
};

}  // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnlyOnceThePictureIsMeasured() {
        Rig rig;
        rig.Open().show();
        QVERIFY(!rig.Find<QAction>("mnuViewCompare")->isEnabled());
        QTest::keyClick(rig.window.get(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!rig.window->findChild<CompareWindow*>());
        QVERIFY(rig.platform.pictures.sessions.empty());
    }

    void drawsTheOriginalLeftOfTheDividerAndTheResultRight() {
        Rig rig;
        rig.OpenCompare();
        QCOMPARE(rig.Label("lblResult"),
                 QStringLiteral("Result at 50%: 412,345 bytes (predicted)"));
        rig.Answer();
        const QImage shown = rig.Area()->grab().toImage();
        const int middle = shown.height() / 2;
        const int divider = shown.width() / 2;
        QCOMPARE(QColor(shown.pixel(divider - 20, middle)), QColor(255, 0, 0));
        QCOMPARE(QColor(shown.pixel(divider + 20, middle)), QColor(0, 0, 255));
        // Space: the whole view shows one picture, then the other.
        rig.Key(Qt::Key_Space);
        QCOMPARE(QColor(rig.Area()->grab().toImage().pixel(divider + 20, middle)),
                 QColor(255, 0, 0));
        rig.Key(Qt::Key_Space);
        QCOMPARE(QColor(rig.Area()->grab().toImage().pixel(divider - 20, middle)),
                 QColor(0, 0, 255));
        QCOMPARE(rig.Label("lblShowing"), QStringLiteral("The whole view: the result."));
    }

    void keysZoomPanAndMoveTheDivider() {
        Rig rig;
        rig.OpenCompare();
        rig.Answer();
        QVERIFY(rig.Label("lblZoom").startsWith(QStringLiteral("Fit (")));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* zoom;
        } keys[] = {
            {Qt::Key_1, Qt::NoModifier, "100%"},
            {Qt::Key_Plus, Qt::NoModifier, "200%"},
            {Qt::Key_Equal, Qt::NoModifier, "400%"},
            {Qt::Key_Minus, Qt::NoModifier, "200%"},
        };
        for (const auto& k : keys) {
            rig.Key(k.key, k.modifiers);
            QCOMPARE(rig.Label("lblZoom"), QString::fromUtf8(k.zoom));
            rig.Answer();
        }
        // Zoomed in, an arrow pans: the result is asked further right.
        const CompareGeometry& geometry = rig.compare->presenter().geometry();
        const int before = geometry.RegionFor(ComparedPicture::Result).x;
        rig.Key(Qt::Key_Right);
        QVERIFY(geometry.RegionFor(ComparedPicture::Result).x > before);
        QCOMPARE(rig.Session().regions.size(), std::size_t(2));
        rig.Answer();
        // Shift+arrows move the divider and ask nothing.
        const int divider = geometry.dividerX();
        rig.Key(Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(geometry.dividerX() < divider);
        QVERIFY(rig.Session().regions.empty());
        rig.Key(Qt::Key_F);
        QVERIFY(rig.Label("lblZoom").startsWith(QStringLiteral("Fit (")));
        // The device size asked for is the area's at the display's scale.
        const ViewRegion asked = rig.Session().regions.back().region;
        const double scale = rig.Area()->devicePixelRatioF();
        QVERIFY(asked.outWidth <= qRound(rig.Area()->width() * scale));
        QVERIFY(asked.outHeight <= qRound(rig.Area()->height() * scale));
    }

    // Run also at a display scale of 2 (QT_SCALE_FACTOR): 100 % asks one
    // result pixel for each device pixel of the area, not for each unit.
    void actualSizeAsksTheAreasDevicePixels() {
        Rig rig;
        rig.OpenCompare();
        rig.Answer();
        rig.Key(Qt::Key_1);
        const double scale = rig.Area()->devicePixelRatioF();
        QCOMPARE(scale, qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0);
        ViewRegion result;
        for (const auto& asked : rig.Session().regions)
            if (asked.region.picture == ComparedPicture::Result)
                result = asked.region;
        const int wide = qRound(rig.Area()->width() * scale);
        const int high = qRound(rig.Area()->height() * scale);
        QCOMPARE(result.width, wide);
        QCOMPARE(result.height, high);
        QCOMPARE(result.outWidth, wide);
        QCOMPARE(result.outHeight, high);
    }

    void closingEndsTheSessionAndTheFollowing() {
        Rig rig;
        rig.OpenCompare();
        QTest::keyClick(rig.Area(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.window->findChild<CompareWindow*>());
        QVERIFY(rig.Session().ended);
        // The main window goes on without it.
        rig.Find<QSlider>("Slider1")->setValue(30);
        rig.platform.fakeClock.Advance(MainPresenter::kPredictionPauseMs);
    }
};

QTEST_MAIN(CompareWindowTest)
#include "compare_window_test.moc"
