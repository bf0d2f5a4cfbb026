#pragma once

// How a window's controls follow when the window is made larger or smaller
// than laid out, and how a list shares its width among its columns. Both
// front-ends measure in their own pixels and ask these rules, so a row or a
// column added to a table needs no layout code of its own.

#include <span>
#include <string_view>
#include <vector>

#include "core/windows/controls.h"

namespace pixcinch {

// What a control does with the room its window gains (or loses) across and down.
struct Follow {
    bool moveX = false;
    bool moveY = false;
    bool growX = false;
    bool growY = false;
};

// Judged on the designed boxes against the window's stretching control: it
// grows both ways; what lies below it moves down; what lies right of it moves
// right; what lies below and ends where it ends widens with it, or, a button,
// a slider or a text box, moves along.
Follow FollowOf(const WindowDesign& window, const ControlDesign& row);

// The least the stretching control may shrink by, in twips across and down
// (zero or negative); nothing for a window that does not stretch.
TwipsSize LeastStretch(const WindowDesign& window);

// One column's needs, in pixels: its heading, its widest cell that reads as a
// number (never cut), and its widest other text (cut, with an ellipsis, when
// there is no room for it).
struct ColumnNeed {
    int heading = 0;
    int numbers = 0;
    int texts = 0;
};

// The widths of the columns in `room` pixels: every heading and number
// whole; what is left goes to the longer texts, the least demanding first,
// and the room none of them needs to the column `stretch`. When even the
// headings and numbers do not fit, the list scrolls across.
std::vector<int> FitColumns(std::span<const ColumnNeed> needs, int room, int stretch = 0);

// A cell that reads as a number or a placeholder for one ("18,067,178",
// "1 234", "50%", "…"), as against a sentence or a name.
bool ReadsAsNumber(std::string_view text);

}  // namespace pixcinch
