#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/store/core.hpp"
#include "kavo_core/artboard/artboard_host.hpp"

namespace kavo::model {

// The artboard's data binds, its data context and its controllers. The binds
// are held here until they are removed; `version` moves with every change of
// the bind list, so a walk over the live list notices one made under it.
struct ArtboardDataState {
    std::vector<std::shared_ptr<ArtboardDataBind>> dataBinds;
    std::unordered_map<const core::Core*, std::shared_ptr<ArtboardDataBind>> keyFrameSources;
    std::shared_ptr<DataContext> dataContext;
    std::vector<std::shared_ptr<KavoAnimationController>> controllers;
    // Shared by every bind's removal hook; made with the first bind.
    core::RemovedCallbackRef onBindRemoved;
    uint64_t version = 0;

    void forget() {
        dataBinds.clear();
        keyFrameSources.clear();
        dataContext.reset();
        controllers.clear();
        ++version;
    }
};

}  // namespace kavo::model
