#include "kavo_core/context/kavo_core_context.hpp"

#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/context/property_access.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/definitions/property_lookup.hpp"

namespace kavo::model {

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
    return toCoreValue(KavoCoreContext::getPropertyValue(object, propertyKey));
}

void KavoCoreDefinitions::setObjectPropertyCore(core::Core& object, core::PropertyKey propertyKey,
                                                const core::CoreValue& value) const {
    if (object.modelTag() != ModelObject::tag()) return;
    // Keys 9 and 10 are the alternate position keys of nodes.
    const core::PropertyKey key = propertyKey == 9 ? 13 : (propertyKey == 10 ? 14 : propertyKey);
    static_cast<ModelObject&>(object).setPropertyCore(key, value);
}

void KavoCoreDefinitions::resetAnimated(core::Core& object, core::PropertyKey propertyKey) const {
    resetAnimatedByKey(object, propertyKey);
}

void KavoCoreDefinitions::resetBinded(core::Core& object, core::PropertyKey propertyKey) const {
    resetBoundByKey(object, propertyKey);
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
