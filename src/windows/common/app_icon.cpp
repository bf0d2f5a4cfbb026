#include "windows/common/app_icon.h"

#include <QPainter>
#include <QVector>

namespace pixcinch {

QImage ApplicationIconImage() {
    constexpr int kSize = 32;
    // Ring radii in pixels, outermost first: red is twice as wide as the others.
    struct Ring {
        double radius;
        QColor color;
    };
    const Ring rings[] = {{15.5, QColor(255, 0, 0)},
                          {9.5, QColor(0, 255, 0)},
                          {6.5, QColor(0, 0, 255)},
                          {3.5, Qt::black}};

    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    const QPointF centre(kSize / 2.0, kSize / 2.0);
    for (const Ring& ring : rings) {
        painter.setBrush(ring.color);
        painter.drawEllipse(centre, ring.radius, ring.radius);
    }
    painter.end();

    // The classic 16-colour palette holds all five colours, so the indexed
    // image shows them exactly.
    QVector<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

QIcon ApplicationIcon() {
    return QIcon(QPixmap::fromImage(ApplicationIconImage()));
}

}  // namespace pixcinch
