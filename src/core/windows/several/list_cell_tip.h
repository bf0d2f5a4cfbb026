#pragma once

// What a cell of the pictures' list says in its tool tip and to a screen
// reader, the same in every front-end.

#include <string>

#include "core/windows/several/several_presenter.h"

namespace pixcinch {

// The circle's colour in words, or the cell's whole text, which its column
// may be too narrow for, with the row's own tip (the picture's path).
std::string ListCellTip(const MeasureCell& cell, const ListRow& row);

}  // namespace pixcinch
