#pragma once

#include <optional>
#include <string>

#include "kavo_core/generated/semantic_data_base.hpp"

namespace kavo::model {

// The accessibility counterpart of focus data: semantic properties of its
// parent, updated after the parent.
class SemanticData : public SemanticDataBase {
public:
    static std::string timelineName() { return "Semantics"; }
    // The UI string key the timeline labels a property with; none for keys
    // without a label (the flag words, focus state).
    static std::optional<std::string> timelinePropertyUIKey(core::PropertyKey propertyKey);
    void buildDependencies() override;
};

}  // namespace kavo::model
