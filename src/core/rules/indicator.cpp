/*
 * Gives each indicator colour its fill and its spoken name, with Unset falling out of both
 * switches to the value after them.
 */
#include "core/rules/indicator.h"

namespace pixcinch {

std::optional<Rgb> FillColor(IndicatorColor color) {
    switch (color) {
        case IndicatorColor::Green:
            return Rgb{0, 255, 0};
        case IndicatorColor::Yellow:
            return Rgb{255, 255, 0};
        case IndicatorColor::Red:
            return Rgb{255, 0, 0};
        case IndicatorColor::Unset:
            // No default label, so a compiler that checks enum switches can point out a colour
            // added later.
            break;
    }
    return std::nullopt;
}

std::string ColorName(IndicatorColor color) {
    switch (color) {
        case IndicatorColor::Green:
            return "green";
        case IndicatorColor::Yellow:
            return "yellow";
        case IndicatorColor::Red:
            return "red";
        case IndicatorColor::Unset:
            break;
    }
    return "not measured";
}

}  // namespace pixcinch
