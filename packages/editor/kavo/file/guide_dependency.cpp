#include "editor/kavo/file/guide_dependency.hpp"

#include "core/store/core.hpp"
#include "core/store/core_context.hpp"
#include "kavo_core/animation/key_frame.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/data_bind/data_bind.hpp"

namespace kavo::editor {

namespace {

// A component's parent id is how the hierarchy is written, not a reference.
constexpr core::PropertyKey componentParentIdKey = 5;

}  // namespace

model::Component* GuideDependency::exportOwner(const core::Core& object) {
    if (auto* component = dynamic_cast<const model::Component*>(&object))
        return const_cast<model::Component*>(component);
    auto* keyFrame = dynamic_cast<const model::KeyFrame*>(&object);
    auto* context = object.nullableContext();
    if (!keyFrame || !context) return nullptr;
    auto property = context->resolve<model::KeyedProperty>(keyFrame->keyedPropertyId());
    if (!property) return nullptr;
    auto keyed = context->resolve<model::KeyedObject>(property->keyedObjectId());
    if (!keyed) return nullptr;
    return context->resolve<model::Component>(keyed->objectId()).get();
}

bool GuideDependency::isExportableReferenceType(const core::Core& object,
                                                core::PropertyKey propertyKey,
                                                const core::CoreContext* context) {
    if (propertyKey == componentParentIdKey) return false;
    if (!context) context = object.nullableContext();
    if (context && !dynamic_cast<const model::KavoCoreContext*>(context)) return false;
    if (!model::KavoCoreContext::isRuntimeProperty(propertyKey)) return false;
    return !dynamic_cast<const model::KeyedObject*>(&object) &&
           !dynamic_cast<const model::DataBind*>(&object);
}

bool GuideDependency::referrerCanDangle(const core::Core& object, core::PropertyKey propertyKey) {
    if (!isExportableReferenceType(object, propertyKey)) return false;
    auto* owner = exportOwner(object);
    return owner == nullptr || !owner->isGuide();
}

}  // namespace kavo::editor
