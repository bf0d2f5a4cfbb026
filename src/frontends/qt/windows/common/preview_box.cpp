/*
 * Shows either a picture or a text inside a one-unit frame. SetPicture and Clear replace the image
 * and the text together, so a valid image comes with an empty text, and both update what screen
 * readers and the tooltip say. Room reports the space in device pixels, and paintEvent converts
 * the image back from device pixels to widget units.
 */
#include "frontends/qt/windows/common/preview_box.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

namespace pixcinch {

QImage ImageOf(const RgbPicture& picture) {
    // The factors are widened before multiplying, since 40000 × 40000 × 3 would overflow a 32-bit
    // int.
    if (picture.width < 1 || picture.height < 1 ||
        picture.rgb.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
        return QImage();
    // One pass, on the buffer the editor already scaled: the event thread
    // never resamples a large picture.
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    // Rows are copied one at a time because QImage pads each scan line to a multiple of 4 bytes: a
    // picture 5 wide has 15 bytes to a row here but 16 in the image.
    const std::size_t row = std::size_t(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.rgb.data() + row * std::size_t(y), row);
    return image.convertToFormat(QImage::Format_RGB32);
}

namespace {

// Screen readers call a preview a picture ("image"), not a pane.
QAccessibleInterface* PreviewAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(PreviewBox::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    // Null tells Qt that this factory does not handle the class, so it looks elsewhere.
    return nullptr;
}

}  // namespace

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
    // The factory serves the whole program, so the static initialiser installs it with the first
    // box and later boxes skip it.
    static const bool installed = [] {
        QAccessible::installFactory(PreviewAccessible);
        return true;
    }();
    (void)installed;
}

void PreviewBox::SetPicture(const RgbPicture& picture, const QString& name) {
    m_image = ImageOf(picture);
    m_text = m_image.isNull() ? tr("No preview") : QString();
    setAccessibleName(m_image.isNull() ? m_text : name);
    setToolTip(m_image.isNull() ? QString() : name);
    update();
}

void PreviewBox::Clear(const QString& text) {
    m_image = QImage();
    m_text = text;
    // A line break becomes a colon for screen readers: "One\nTwo" is announced as "One: Two".
    setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1String(": ")));
    setToolTip(QString());
    update();
}

QRect PreviewBox::Inside() const {
    return rect().adjusted(1, 1, -1, -1);
}

QSize PreviewBox::Room() const {
    const qreal ratio = devicePixelRatioF();
    const QRect inside = Inside();
    // Fractions are cut off so the picture cannot exceed the frame, and a box squeezed to nothing
    // still reports 1 by 1.
    return QSize(std::max(1, int(inside.width() * ratio)),
                 std::max(1, int(inside.height() * ratio)));
}

void PreviewBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inside = Inside();
    if (!m_image.isNull()) {
        // At the screen's own pixels: the editor scaled it to Room(). Should
        // the box have shrunk since, it is drawn smaller without smoothing.
        const qreal ratio = devicePixelRatioF();
        // An image 300 pixels wide takes 200 units at a ratio of 1.5, so one image pixel lands on
        // one screen pixel.
        QSizeF size = QSizeF(m_image.size()) / ratio;
        if (size.width() > inside.width() || size.height() > inside.height())
            size.scale(inside.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(QRectF(inside).center());
        painter.drawImage(target, m_image);
        return;
    }
    if (!m_text.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inside.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }
}

void PreviewBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}

}  // namespace pixcinch
