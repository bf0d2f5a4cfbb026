/*
 * Shows a measurement's state as a filled circle and, in words, as accessible text and tooltip.
 * SetColor stores the state, rebuilds the words and queues a repaint, which looks up the fill anew
 * through fillColor.
 */
#include "frontends/qt/windows/common/indicator_circle.h"

#include <QApplication>
#include <QPainter>

#include "frontends/qt/qt_text.h"

namespace pixcinch {

IndicatorCircle::IndicatorCircle(const QString& measure, QWidget* parent)
    : QWidget(parent), m_measure(measure) {
    SetColor(IndicatorColor::Unset);
}

QColor IndicatorCircle::fillColor() const {
    // Unset is whatever the system gives menus as background.
    if (const std::optional<Rgb> fill = FillColor(m_color))
        return QColor(fill->red, fill->green, fill->blue);
    return QApplication::palette("QMenu").color(QPalette::Window);
}

void IndicatorCircle::SetColor(IndicatorColor color, const QString& why) {
    m_color = color;
    QString text = m_measure + QStringLiteral(": ") + QString::fromStdString(ColorName(color));
    if (!why.isEmpty())
        text += QStringLiteral(", ") + why;
    setAccessibleName(text);
    setAccessibleDescription(text);
    setToolTip(PlainToolTip(text));
    update();
}

void IndicatorCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(fillColor());
    // The 1-wide pen is centred on the outline, so half a unit is taken off each side to keep the
    // stroke inside: in a 16 by 16 widget the ellipse runs from 0.5 to 15.5 and its stroke from 0
    // to 16.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace pixcinch
