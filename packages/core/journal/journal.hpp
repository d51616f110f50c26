#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kavo::core {

class CorePropertyChanges;

// The history of one journal id: entries below `index` can be undone, the
// ones from `index` on redone. Owned by its CoreContext; UI thread only.
struct Journal {
    int64_t index = 0;
    std::vector<std::shared_ptr<CorePropertyChanges>> entries;
};

}  // namespace kavo::core
