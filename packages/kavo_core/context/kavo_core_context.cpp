#include "kavo_core/context/kavo_core_context.hpp"

#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/definitions/property_lookup.hpp"

namespace kavo::model {

namespace {

// Keys 9 and 10 are the alternate position keys of nodes.
core::PropertyKey aliased(core::PropertyKey propertyKey) {
    if (propertyKey == 9) return 13;
    if (propertyKey == 10) return 14;
    return propertyKey;
}

}  // namespace

const std::shared_ptr<const KavoCoreDefinitions>& KavoCoreDefinitions::shared() {
    static const std::shared_ptr<const KavoCoreDefinitions> definitions =
        std::make_shared<KavoCoreDefinitions>();
    return definitions;
}

const core::AnyCoreFieldType* KavoCoreDefinitions::coreType(core::PropertyKey propertyKey) const {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return def == nullptr ? nullptr : &fieldType(def->field);
}

bool KavoCoreDefinitions::isCoopProperty(core::PropertyKey propertyKey) const {
    return lookup::isCoopProperty(propertyKey);
}

core::CoreValue KavoCoreDefinitions::getObjectProperty(const core::Core& object,
                                                       core::PropertyKey propertyKey) const {
    const auto* model = dynamic_cast<const ModelObject*>(&object);
    return model == nullptr ? core::CoreValue{} : model->getProperty(aliased(propertyKey));
}

void KavoCoreDefinitions::setObjectPropertyCore(core::Core& object, core::PropertyKey propertyKey,
                                                const core::CoreValue& value) const {
    if (auto* model = dynamic_cast<ModelObject*>(&object)) {
        model->setPropertyCore(aliased(propertyKey), value);
    }
}

void KavoCoreDefinitions::resetAnimated(core::Core& object, core::PropertyKey propertyKey) const {
    if (auto* model = dynamic_cast<ModelObject*>(&object)) {
        model->resetAnimated(aliased(propertyKey));
    }
}

void KavoCoreDefinitions::resetBinded(core::Core& object, core::PropertyKey propertyKey) const {
    if (auto* model = dynamic_cast<ModelObject*>(&object)) {
        model->resetBinded(aliased(propertyKey));
    }
}

KavoCoreContext::KavoCoreContext() : core::CoopContext(KavoCoreDefinitions::shared()) {}

void KavoCoreContext::editorPropertyChanged(core::Core& /*object*/,
                                            core::PropertyKey /*propertyKey*/,
                                            const core::CoreValue& /*value*/) {}

std::string_view KavoCoreContext::propertyKeyName(core::PropertyKey propertyKey) {
    return lookup::propertyKeyName(propertyKey);
}
std::string_view KavoCoreContext::propertyKeyGroupName(core::PropertyKey propertyKey) {
    return lookup::propertyKeyGroupName(propertyKey);
}
int KavoCoreContext::propertyKeyGroupHashCode(core::PropertyKey propertyKey) {
    return lookup::propertyKeyGroupHashCode(propertyKey);
}
bool KavoCoreContext::isRuntimeProperty(core::PropertyKey propertyKey) {
    return lookup::isRuntimeProperty(propertyKey);
}
bool KavoCoreContext::animates(core::PropertyKey propertyKey) {
    return lookup::animates(propertyKey);
}
bool KavoCoreContext::binds(core::PropertyKey propertyKey) {
    return lookup::binds(propertyKey);
}
std::string_view KavoCoreContext::objectName(core::TypeKey typeKey) {
    return lookup::objectName(typeKey);
}

}  // namespace kavo::model
