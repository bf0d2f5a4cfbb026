/*
 * Draws the same set of concentric discs as pixel images of any size, as a multi-size QIcon and as
 * SVG text. The raster and SVG drawings both walk kRings in order and paint each disc over the one
 * before, so the table has to run from the largest radius to the smallest or the inner discs would
 * be covered. ApplicationIcon gathers one image per listed size from ApplicationIconImage, which
 * sends only the design size through a palette conversion.
 */
#include "frontends/qt/windows/common/app_icon.h"

#include <QPainter>
#include <QVector>

namespace pixcinch {

namespace {

// Ring radii in pixels of the 32-pixel design, outermost first: red is twice
// as wide as the others.
struct Ring {
    double radius;
    QColor color;
};
const Ring kRings[] = {{15.5, QColor(255, 0, 0)},
                       {9.5, QColor(0, 255, 0)},
                       {6.5, QColor(0, 0, 255)},
                       {3.5, QColor(0, 0, 0)}};

// The rings alone: whatever the icon sits on shows around them.
QImage DrawRings(int size, bool smooth) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setPen(Qt::NoPen);
    // At size 64 the scale is 2, so the outer disc gets radius 31 around (32, 32) and stays one
    // pixel clear of each edge.
    const double scale = double(size) / kIconDesignSize;
    const QPointF centre(size / 2.0, size / 2.0);
    for (const Ring& ring : kRings) {
        painter.setBrush(ring.color);
        painter.drawEllipse(centre, ring.radius * scale, ring.radius * scale);
    }
    return image;
}

}  // namespace

QList<int> ApplicationIconSizes() {
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QImage ApplicationIconImage(int size) {
    if (size != kIconDesignSize)
        return DrawRings(size, true);
    // The classic 16-colour palette holds all four colours, so the indexed
    // image shows them exactly; one more entry is the clear background.
    const QVector<QRgb> palette = {qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),
                                   qRgb(128, 128, 0),   qRgb(0, 0, 128),     qRgb(128, 0, 128),
                                   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(128, 128, 128),
                                   qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
                                   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),
                                   qRgb(255, 255, 255), qRgba(0, 0, 0, 0)};
    // Smoothing is off because blended edge pixels would have no entry in the palette, and indexOf
    // would return -1 for them.
    const QImage drawn = DrawRings(size, false);
    QImage indexed(size, size, QImage::Format_Indexed8);
    // The table has to be set first, since setPixel checks each index against it.
    indexed.setColorTable(palette);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            // In an indexed image setPixel takes a palette index: a red pixel becomes 9, a black
            // one 0, and a clear one the last entry, 16.
            indexed.setPixel(
                x, y,
                qAlpha(pixel) == 0 ? palette.size() - 1 : palette.indexOf(pixel | 0xff000000u));
        }
    return indexed;
}

// QPixmap needs a running QGuiApplication. Nothing is cached, so each call draws every size again.
QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : ApplicationIconSizes())
        icon.addPixmap(QPixmap::fromImage(ApplicationIconImage(size)));
    return icon;
}

QByteArray ApplicationIconSvg() {
    const double centre = kIconDesignSize / 2.0;
    QByteArray svg = QByteArrayLiteral(
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") +
                     QByteArray::number(kIconDesignSize) + "\" height=\"" +
                     QByteArray::number(kIconDesignSize) + "\" viewBox=\"0 0 " +
                     QByteArray::number(kIconDesignSize) + ' ' +
                     QByteArray::number(kIconDesignSize) + "\">\n";
    // The viewBox spans the design size, so radii go in unscaled: the first circle has centre 16,
    // radius 15.5 and fill #ff0000.
    for (const Ring& ring : kRings) {
        svg += "  <circle cx=\"" + QByteArray::number(centre) + "\" cy=\"" +
               QByteArray::number(centre) + "\" r=\"" + QByteArray::number(ring.radius) +
               "\" fill=\"" + ring.color.name().toLatin1() + "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace pixcinch
