/*
 * Gives each indicator colour its fill and its name in words.
 */
#include "rules/indicator.h"

#include <QString>

namespace pixcinch {

// Unset takes the caller's own colour, so a cell without a measurement can blend into its
// surroundings.
QColor FillColor(IndicatorColor color, const QColor& unset) {
    switch (color) {
        case IndicatorColor::Green:
            return QColor(0, 255, 0);
        case IndicatorColor::Yellow:
            return QColor(255, 255, 0);
        case IndicatorColor::Red:
            return QColor(255, 0, 0);
        case IndicatorColor::Unset:
            break;
    }
    return unset;
}

// These are plain words, not passed through translation; Unset reads "not measured" rather than
// naming a colour.
QString ColorName(IndicatorColor color) {
    switch (color) {
        case IndicatorColor::Green:
            return QStringLiteral("green");
        case IndicatorColor::Yellow:
            return QStringLiteral("yellow");
        case IndicatorColor::Red:
            return QStringLiteral("red");
        case IndicatorColor::Unset:
            break;
    }
    return QStringLiteral("not measured");
}

}  // namespace pixcinch
