#include "kavo_core/animation/joystick.hpp"

#include <algorithm>
#include <unordered_set>

#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/linear_animation_instance.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/container_component.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_native/sort/dependency_sorter.hpp"

namespace kavo::model {

namespace {

class JoystickSorter : public native::DependencySorter<Joystick*> {
protected:
    std::vector<Joystick*> dependentsOf(Joystick* const& node) override {
        return node->dependentJoysticks();
    }
};

class TarjansJoystickSorter : public native::TarjansDependencySorter<Joystick*> {
protected:
    std::vector<Joystick*> dependentsOf(Joystick* const& node) override {
        return node->dependentJoysticks();
    }
};

// A removal callback that runs `forget` on the joystick unless the file is
// replaying a journal entry, which brings the reference back itself.
core::RemovedCallbackRef joystickRemovalCallback(const std::weak_ptr<core::Core>& weak,
                                                 void (*forget)(Joystick&)) {
    return core::makeRemovedCallback([weak, forget] {
        auto self = weak.lock();
        if (!self || self->nullableContext() == nullptr || self->isApplyingJournalEntry()) return;
        forget(static_cast<Joystick&>(*self));
    });
}

}  // namespace

Joystick::Joystick() = default;

Joystick::~Joystick() = default;

LinearAnimation* Joystick::resolveAnimation(const core::Id& id) const {
    auto* file = document();
    if (file == nullptr || id == core::Id()) return nullptr;
    return file->resolve<LinearAnimation>(id).get();
}

Component* Joystick::resolveComponent(const core::Id& id) const {
    auto* file = document();
    if (file == nullptr || id == core::Id()) return nullptr;
    return file->resolve<Component>(id).get();
}

void Joystick::setAxisAnimation(Axis& axis, LinearAnimation* animation, bool isX) {
    auto current = axis.animation.lock();
    if (current.get() == animation) return;
    if (!axis.onRemoved) {
        axis.onRemoved = joystickRemovalCallback(
            weak_from_this(), isX ? +[](Joystick& self) { self.setXAnimation(nullptr); }
                                  : +[](Joystick& self) { self.setYAnimation(nullptr); });
    }
    if (current) current->cancelWhenRemoved(axis.onRemoved);
    std::shared_ptr<LinearAnimation> next;
    if (animation != nullptr) {
        next = std::static_pointer_cast<LinearAnimation>(animation->shared_from_this());
        next->whenRemoved(axis.onRemoved);
    }
    axis.animation = next;
    const core::Id id = next ? next->id() : core::Id();
    if (isX) {
        setXId(id);
    } else {
        setYId(id);
    }
}

void Joystick::setXAnimation(LinearAnimation* animation) { setAxisAnimation(xAxis_, animation, true); }

void Joystick::setYAnimation(LinearAnimation* animation) { setAxisAnimation(yAxis_, animation, false); }

void Joystick::setHandleSource(Component* component) {
    auto current = handleSource_.lock();
    if (current.get() == component) return;
    if (!onHandleRemoved_) {
        onHandleRemoved_ = joystickRemovalCallback(
            weak_from_this(), +[](Joystick& self) { self.setHandleSource(nullptr); });
    }
    if (current) current->cancelWhenRemoved(onHandleRemoved_);
    std::shared_ptr<Component> next;
    if (component != nullptr) {
        next = std::static_pointer_cast<Component>(component->shared_from_this());
        next->whenRemoved(onHandleRemoved_);
    }
    handleSource_ = next;
    setHandleSourceId(next ? next->id() : core::Id());
}

void Joystick::onAddedDirty() {
    JoystickBase::onAddedDirty();
    setXAnimation(resolveAnimation(xId()));
    setYAnimation(resolveAnimation(yId()));
    setHandleSource(resolveComponent(handleSourceId()));
}

void Joystick::xIdChanged(const core::Id& /*from*/, const core::Id& to) {
    setXAnimation(resolveAnimation(to));
}

void Joystick::yIdChanged(const core::Id& /*from*/, const core::Id& to) {
    setYAnimation(resolveAnimation(to));
}

void Joystick::handleSourceIdChanged(const core::Id& /*from*/, const core::Id& to) {
    setHandleSource(resolveComponent(to));
    markRebuildDependencies();
}

void Joystick::buildDependencies() {
    JoystickBase::buildDependencies();
    if (auto* container = parent()) container->addDependent(*this);
    if (auto* handle = handleSource()) handle->addDependent(*this);
}

bool Joystick::keysAny(const std::vector<Component*>& watched) const {
    for (auto* animation : {xAnimation(), yAnimation()}) {
        if (animation == nullptr) continue;
        for (auto* component : watched) {
            if (animation->getKeyed(component->id()) != nullptr) return true;
        }
    }
    return false;
}

void Joystick::orderJoysticks(const std::vector<Joystick*>& joysticks) {
    for (auto* joystick : joysticks) joystick->dependentJoysticks_.clear();
    // The start of the sort only, never added to a file.
    Joystick root;
    for (auto* joystick : joysticks) {
        std::vector<Component*> watched;
        if (joystick->handleSource() != nullptr) {
            std::unordered_set<Component*> all;
            joystick->allDependencies(all);
            for (auto* component : all) {
                if (dynamic_cast<Artboard*>(component) == nullptr) watched.push_back(component);
            }
        }
        watched.push_back(joystick);
        bool found = false;
        for (auto* other : joysticks) {
            if (other == joystick || !other->keysAny(watched)) continue;
            other->dependentJoysticks_.push_back(joystick);
            found = true;
        }
        if (!found) root.dependentJoysticks_.push_back(joystick);
    }
    JoystickSorter sorter;
    auto order = sorter.sort(&root);
    if (order.size() <= 1) {
        TarjansJoystickSorter tolerant;
        order = tolerant.sort(&root);
    }
    std::erase(order, &root);
    for (size_t index = 0; index < order.size(); ++index) {
        order[index]->setJoystickOrder(static_cast<int64_t>(index));
    }
}

void Joystick::applyAxis(KavoFile& file, Axis& axis, double value, bool inverted) {
    auto animation = axis.animation.lock();
    if (!animation) {
        axis.instance.reset();
        return;
    }
    if (!axis.instance || &axis.instance->animation() != animation.get()) {
        axis.instance = std::make_unique<LinearAnimationInstance>(animation);
    }
    // Not clamped: a bound or keyed value past the ends plays past them.
    const double played = inverted ? -value : value;
    const double time = (played + 1.0) / 2.0 * animation->durationSeconds();
    animation->apply(file, time, 1.0, axis.instance.get());
}

void Joystick::apply(KavoFile& file) {
    applyAxis(file, xAxis_, x(), invertX());
    applyAxis(file, yAxis_, y(), invertY());
}

void Joystick::onRemoved() {
    xAxis_.instance.reset();
    yAxis_.instance.reset();
    JoystickBase::onRemoved();
}

}  // namespace kavo::model
