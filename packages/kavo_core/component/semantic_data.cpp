#include "kavo_core/component/semantic_data.hpp"

#include <array>
#include <utility>

#include "kavo_core/component/container_component.hpp"

namespace kavo::model {

std::optional<std::string> SemanticData::timelinePropertyUIKey(core::PropertyKey propertyKey) {
    static constexpr std::array<std::pair<core::PropertyKey, const char*>, 23> labels = {{
        {983, "semantic_label"},
        {984, "semantic_value"},
        {985, "semantic_hint"},
        {986, "semantic_heading"},
        {989, "semantic_trait_expandable"},
        {990, "semantic_trait_selectable"},
        {991, "semantic_trait_checkable"},
        {992, "semantic_trait_toggleable"},
        {993, "semantic_trait_requirable"},
        {994, "semantic_trait_enablable"},
        {995, "semantic_trait_focusable"},
        {996, "semantic_state_expanded"},
        {997, "semantic_state_selected"},
        {998, "semantic_state_checked"},
        {1000, "semantic_state_toggled"},
        {1001, "semantic_state_required"},
        {1002, "semantic_state_disabled"},
        {1004, "semantic_state_hidden"},
        {1005, "semantic_state_live_region"},
        {1006, "semantic_state_read_only"},
        {1007, "semantic_state_modal"},
        {1008, "semantic_state_obscured"},
        {1009, "semantic_state_multiline"},
    }};
    for (const auto& [key, label] : labels) {
        if (key == propertyKey) return std::string(label);
    }
    return std::nullopt;
}

void SemanticData::buildDependencies() {
    SemanticDataBase::buildDependencies();
    if (ContainerComponent* owner = parent()) owner->addDependent(*this);
}

}  // namespace kavo::model
