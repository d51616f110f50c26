#pragma once

#include <memory>
#include <vector>

#include "kavo_widgets/controls/split.hpp"

namespace kavo::ui::testing {

// A row of plain leaves with exactly these shares (no rebalancing).
inline std::shared_ptr<SplitRow> rowOf(const std::vector<double>& shares) {
    auto row = std::make_shared<SplitRow>();
    for (double s : shares) {
        auto leaf = std::make_shared<SplitLeaf>();
        leaf->parent = row.get();
        leaf->percentage = s;
        row->mutableChildren().push_back(leaf);
    }
    return row;
}

}  // namespace kavo::ui::testing
