#pragma once

#include "core/store/core_context.hpp"

namespace kavo::core {

// A store for objects decoded outside any document (runtime files, previews):
// no added or removed hooks, no completeChanges work and no collaboration.
// Give it the model's definitions to create and read objects. UI thread only.
class NoOpContext : public CoreContext {
public:
    using CoreContext::CoreContext;
    bool isNoOpContext() const final { return true; }
};

}  // namespace kavo::core
