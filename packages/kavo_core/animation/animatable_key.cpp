#include "kavo_core/animation/animatable_key.hpp"

#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/context/property_access.hpp"

namespace kavo::model {

bool animatesKey(const core::Core& object, core::PropertyKey propertyKey, FieldKind kind) {
    const access::KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr) return false;
    const access::Ops* ops = access::opsOn(*entry, object);
    if (ops == nullptr || ops->field != kind || ops->setKeyState == nullptr) return false;
    return kind == FieldKind::callback || KavoCoreContext::animates(propertyKey);
}

}  // namespace kavo::model
