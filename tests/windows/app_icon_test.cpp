// The bullseye at every size it is drawn, and the scalable drawing desktops
// install, all from one ring table.

#include "frontends/qt/windows/common/app_icon.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

using namespace pixcinch;

namespace {

struct Circle {
    double radius;
    QColor fill;
};

// The circles of the scalable drawing, outermost first, in 32-pixel units.
QList<Circle> SvgCircles(const QByteArray& svg) {
    QList<Circle> circles;
    QXmlStreamReader reader(svg);
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("circle")) {
            const auto attributes = reader.attributes();
            circles.append(
                {attributes.value("r").toDouble(), QColor(attributes.value("fill").toString())});
        }
        if (reader.name() != QLatin1String("svg"))
            reader.skipCurrentElement();
    }
    return circles;
}

// The drawing's colour nearest to `seen`: small sizes are smoothed, so a
// thin ring's pixels are mixed with their neighbours.
QColor Nearest(const QColor& seen, const QList<Circle>& circles) {
    QColor best = Qt::white;
    auto distance = [&seen](const QColor& c) {
        return std::abs(c.red() - seen.red()) + std::abs(c.green() - seen.green()) +
               std::abs(c.blue() - seen.blue());
    };
    for (const Circle& circle : circles)
        if (distance(circle.fill) < distance(best))
            best = circle.fill;
    return best;
}

}  // namespace

class AppIconTest : public QObject {
    Q_OBJECT

private slots:
    // Sixteen colours and a clear background, on which the rings stand alone.
    void theDesignSizeKeepsItsSixteenColours() {
        const QImage image = ApplicationIconImage();
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.colorCount() <= 17);
        QSet<QRgb> used;
        int clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    ++clear;
                else
                    used.insert(image.pixel(x, y));
            }
        QCOMPARE(used, (QSet<QRgb>{0xffff0000, 0xff00ff00, 0xff0000ff, 0xff000000}));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(clear > 32 * 32 / 8);
        QCOMPARE(image.pixelColor(16, 16), QColor(Qt::black));
    }

    // Every size, and the drawing, show the same rings: each pixel sampled
    // half-way into a circle of the drawing has that circle's colour.
    void everySizeIsDrawnFromTheSameRings() {
        const QList<Circle> circles = SvgCircles(ApplicationIconSvg());
        QCOMPARE(circles.size(), 4);
        QCOMPARE(circles.front().fill, QColor(255, 0, 0));
        QCOMPARE(circles.back().fill, QColor(0, 0, 0));
        for (const int size : ApplicationIconSizes()) {
            const QImage image = ApplicationIconImage(size);
            QCOMPARE(image.size(), QSize(size, size));
            const double scale = size / 32.0;
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            for (qsizetype i = 0; i < circles.size(); ++i) {
                const double inner = i + 1 < circles.size() ? circles[i + 1].radius : 0;
                const double r = (circles[i].radius + inner) / 2 * scale;
                // The pixel whose centre lies at that distance.
                const QColor seen = image.pixelColor(int(size / 2.0 + r - 0.5), size / 2);
                QVERIFY2(
                    Nearest(seen, circles) == circles[i].fill,
                    qPrintable(
                        QStringLiteral("%1 px, ring %2: %3").arg(size).arg(i).arg(seen.name())));
            }
        }
    }

    // On a screen scaled 2x the window gets a 64-pixel drawing, not the
    // 32-pixel one blown up into blocks.
    void theWindowIconIsSharpAtTwiceTheSize() {
        const QIcon icon = ApplicationIcon();
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
        QImage doubled = icon.pixmap(QSize(32, 32), 2.0).toImage();
        doubled.setDevicePixelRatio(1);
        QCOMPARE(doubled.size(), QSize(64, 64));
        const QImage blownUp =
            ApplicationIconImage(32).scaled(64, 64).convertToFormat(doubled.format());
        QVERIFY(doubled != blownUp);
        QCOMPARE(doubled.convertToFormat(QImage::Format_ARGB32),
                 ApplicationIconImage(64).convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
