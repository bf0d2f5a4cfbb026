/*
 * Finds a control by exact name; the returned pointer refers into the window's own rows.
 */
#include "core/windows/controls.h"

namespace pixcinch {

const ControlDesign* FindControl(const WindowDesign& window, std::string_view name) {
    for (const ControlDesign& control : window.controls)
        if (control.name == name)
            return &control;
    return nullptr;
}

}  // namespace pixcinch
