#pragma once

#include <QLabel>
#include <QStringList>

namespace pixcinch::testing {

// Names of the labels whose text does not fit the room they were given, in
// the fonts of the system the test runs on.
inline QStringList ClippedLabels(const QWidget& window) {
    QStringList clipped;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const bool fits = label->wordWrap()
                              ? label->heightForWidth(label->width()) <= label->height()
                              : label->sizeHint().width() <= label->width() &&
                                    label->sizeHint().height() <= label->height();
        const bool inside = window.rect().contains(label->geometry());
        if (!fits || !inside)
            clipped << label->objectName();
    }
    return clipped;
}

}  // namespace pixcinch::testing
