#pragma once

// A preview: pixels the editor decoded, turned upright and scaled to the box,
// or a text in their place. The window only copies the rows it was given
// into an image of its own; it never decodes a picture itself.

#include <QImage>
#include <QString>
#include <QWidget>

#include "core/platform/picture_pixels.h"

namespace pixcinch {

// The rows as an image of the toolkit's own, copied once; a null image when
// the buffer does not hold exactly width × height × 3 bytes.
QImage ImageOf(const RgbPicture& picture);

class PreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent = nullptr);

    // `name` is what screen readers and the tool tip say of it.
    void SetPicture(const RgbPicture& picture, const QString& name);
    // `text` in place of the picture; nothing when empty.
    void Clear(const QString& text);
    // The room inside the frame, in device pixels.
    QSize Room() const;

    const QImage& image() const { return m_image; }
    const QString& text() const { return m_text; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect Inside() const;

    QImage m_image;
    QString m_text;
};

}  // namespace pixcinch
