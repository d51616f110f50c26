#include "kavo_core/artboard/component_origin.hpp"

#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/layout/layout_component.hpp"

namespace kavo::model {

namespace {

// A layout component other than an artboard owns its origin child.
LayoutComponent* originLayoutOwner(ContainerComponent* parent) {
    if (dynamic_cast<Artboard*>(parent) != nullptr) return nullptr;
    return dynamic_cast<LayoutComponent*>(parent);
}

template <class Owner>
std::shared_ptr<ComponentOrigin> addOriginChild(Owner& owner, native::Vec2D origin) {
    KavoFile* file = owner.document();
    if (file == nullptr) return nullptr;
    auto made = std::make_shared<ComponentOrigin>();
    made->setOriginX(origin.x);
    made->setOriginY(origin.y);
    made->setParentId(owner.id());
    file->batchSync([&] { file->addObject(made); });
    return made;
}

}  // namespace

native::Vec2D ComponentOrigin::originOf(const NestedArtboard& nested) {
    if (const ComponentOrigin* origin = nested.originOverride()) {
        return {origin->originX(), origin->originY()};
    }
    if (const Artboard* source = nested.sourceArtboardCore()) {
        return {source->originX(), source->originY()};
    }
    return {0, 0};
}

ComponentOrigin& ComponentOrigin::ensureNested(NestedArtboard& nested) {
    if (ComponentOrigin* origin = nested.originOverride()) return *origin;
    auto made = addOriginChild(nested, originOf(nested));
    if (!made)
        throw std::logic_error("A nested artboard outside a document has no origin to ensure");
    return *made;
}

ComponentOrigin* ComponentOrigin::ensure(LayoutComponent& layout) {
    if (dynamic_cast<Artboard*>(&layout) != nullptr) return nullptr;
    for (Component* child : layout.children().values()) {
        if (auto* origin = dynamic_cast<ComponentOrigin*>(child)) return origin;
    }
    return addOriginChild(layout, {0, 0}).get();
}

void ComponentOrigin::onAdded() {
    ComponentOriginBase::onAdded();
    if (auto* nested = dynamic_cast<NestedArtboard*>(parent())) {
        registeredWith_ = std::static_pointer_cast<Component>(nested->shared_from_this());
        nested->registerOriginOverride(*this);
    } else if (LayoutComponent* layout = originLayoutOwner(parent())) {
        registeredWith_ = std::static_pointer_cast<Component>(layout->shared_from_this());
        layout->markWorldTransformDirty();
    }
}

void ComponentOrigin::onRemoved() {
    if (auto owner = registeredWith_.lock()) {
        if (auto* nested = dynamic_cast<NestedArtboard*>(owner.get())) {
            nested->unregisterOriginOverride(*this);
        } else if (auto* layout = dynamic_cast<LayoutComponent*>(owner.get())) {
            layout->markWorldTransformDirty();
        }
    }
    registeredWith_.reset();
    ComponentOriginBase::onRemoved();
}

void ComponentOrigin::originXChanged(double /*from*/, double /*to*/) {
    originChanged();
}

void ComponentOrigin::originYChanged(double /*from*/, double /*to*/) {
    originChanged();
}

void ComponentOrigin::originChanged() {
    if (auto* nested = dynamic_cast<NestedArtboard*>(parent())) {
        if (nested->originOverride() == this) nested->applyOriginOverride();
    } else if (LayoutComponent* layout = originLayoutOwner(parent())) {
        layout->markWorldTransformDirty();
    }
}

}  // namespace kavo::model
