#pragma once

// Table-driven tests: each row has a name and the values of one case.

#include <gtest/gtest.h>

#include <vector>

namespace pixcinch::testing {

// Checks every row, each named in any failure it has; a failed row does not
// stop the rows after it.
template <typename Row>
void ForEachRow(const std::vector<Row>& rows, void (*check)(const Row&)) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

}  // namespace pixcinch::testing
