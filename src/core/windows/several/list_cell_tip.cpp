#include "core/windows/several/list_cell_tip.h"

#include "core/rules/indicator.h"

namespace pixcinch {

std::string ListCellTip(const MeasureCell& cell, const ListRow& row) {
    if (cell.color != IndicatorColor::Unset)
        return ColorName(cell.color) + (cell.why.empty() ? "" : ", " + cell.why);
    // The row's tip already holds a name or reason it was made from.
    if (cell.text.empty() || row.toolTip.find(cell.text) != std::string::npos)
        return row.toolTip;
    return row.toolTip.empty() ? cell.text : cell.text + "\n" + row.toolTip;
}

}  // namespace pixcinch
