#include "kavo_core/drawing/draw_rules.hpp"

#include <algorithm>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/transform_component.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/drawing/drawable.hpp"

namespace kavo::model {

// ---- DrawRules ----

DrawTarget* DrawRules::activeTarget() const {
    return dynamic_cast<DrawTarget*>(activeTarget_.lock().get());
}

void DrawRules::onAddedDirty() {
    DrawRulesBase::onAddedDirty();
    activeTarget_ = context().resolve<DrawTarget>(drawTargetId());
}

void DrawRules::drawTargetIdChanged(const core::Id& /*from*/, const core::Id& to) {
    activeTarget_ = context().resolve<DrawTarget>(to);
    if (Artboard* board = artboard()) board->markDrawOrderDirty();
    notifyDrawRulesChanged();
}

void DrawRules::markArtboardNaturalOrderDirty() {
    if (Artboard* board = artboard()) board->markNaturalDrawOrderDirty();
}

void DrawRules::childAdded(Component& child) {
    DrawRulesBase::childAdded(child);
    auto* target = dynamic_cast<DrawTarget*>(&child);
    if (target == nullptr) return;
    if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) {
        targets_.push_back(target);
    }
    markArtboardNaturalOrderDirty();
    queueRulesUpdate();
}

void DrawRules::childRemoved(Component& child) {
    DrawRulesBase::childRemoved(child);
    auto* target = dynamic_cast<DrawTarget*>(&child);
    if (target == nullptr) return;
    std::erase(targets_, target);
    markArtboardNaturalOrderDirty();
    queueRulesUpdate();
}

void DrawRules::queueRulesUpdate() {
    KavoFile* file = document();
    if (file == nullptr) return;
    std::weak_ptr<core::Core> weak = weak_from_this();
    file->dirty(std::make_shared<const std::function<void()>>([weak] {
        auto self = std::dynamic_pointer_cast<DrawRules>(weak.lock());
        if (!self) return;
        KavoFile* owner = self->document();
        // Only while the rules are still in the document.
        if (owner == nullptr || owner->resolve<DrawRules>(self->id()).get() != self.get()) return;
        // Rules without targets have nothing left to say; a replayed change
        // carries the removal itself.
        if (self->targets_.empty()) {
            if (!self->isApplyingJournalEntry()) self->remove();
            return;
        }
        self->notifyDrawRulesChanged();
        DrawTarget* active = self->activeTarget();
        if (active != nullptr && std::find(self->targets_.begin(), self->targets_.end(), active) ==
                                     self->targets_.end()) {
            self->setDrawTargetId(core::Id::zero);
        }
    }));
}

void DrawRules::sortChildren() {
    DrawRulesBase::sortChildren();
    std::stable_sort(targets_.begin(), targets_.end(), [](const DrawTarget* a, const DrawTarget* b) {
        return a->childOrder() < b->childOrder();
    });
    notifyDrawRulesChanged();
}

bool DrawRules::validate() {
    return DrawRulesBase::validate() && !targets_.empty() &&
           dynamic_cast<TransformComponent*>(parent()) != nullptr;
}

// ---- DrawTarget ----

Drawable* DrawTarget::drawable() const { return dynamic_cast<Drawable*>(drawable_.lock().get()); }

DrawRules* DrawTarget::rules() const { return dynamic_cast<DrawRules*>(parent()); }

void DrawTarget::watchDrawable(const std::shared_ptr<Drawable>& value) {
    if (auto old = drawable_.lock(); old && drawableRemoved_) old->cancelWhenRemoved(drawableRemoved_);
    drawable_ = value;
    drawableRemoved_.reset();
    if (!value) return;
    std::weak_ptr<Component> weak = std::static_pointer_cast<Component>(shared_from_this());
    drawableRemoved_ = core::makeRemovedCallback([weak] {
        // A target without its drawable has no meaning: it goes too.
        auto self = weak.lock();
        if (self && self->document() != nullptr && !self->isApplyingJournalEntry()) self->remove();
    });
    value->whenRemoved(drawableRemoved_);
}

void DrawTarget::setDrawable(Drawable* value) {
    if (value == drawable()) return;
    auto held = value != nullptr ? std::static_pointer_cast<Drawable>(value->shared_from_this())
                                 : std::shared_ptr<Drawable>();
    watchDrawable(held);
    setDrawableId(value != nullptr ? value->id() : core::Id::zero);
}

void DrawTarget::setRuleState(DrawRuleState state) {
    if (state == ruleState_) return;
    ruleState_ = state;
    if (DrawRules* owner = rules()) owner->notifyDrawRulesChanged();
}

void DrawTarget::onAddedDirty() {
    DrawTargetBase::onAddedDirty();
    watchDrawable(context().resolve<Drawable>(drawableId()));
}

void DrawTarget::onRemoved() {
    watchDrawable(nullptr);
    DrawTargetBase::onRemoved();
}

void DrawTarget::drawableIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto resolved = context().resolve<Drawable>(to);
    if (resolved.get() != drawable()) watchDrawable(resolved);
    if (Artboard* board = artboard()) board->markNaturalDrawOrderDirty();
    addDirt(ComponentDirt::naturalDrawOrder);
}

void DrawTarget::placementValueChanged(int64_t /*from*/, int64_t /*to*/) {
    if (Artboard* board = artboard()) board->markDrawOrderDirty();
}

bool DrawTarget::validate() {
    return DrawTargetBase::validate() && dynamic_cast<DrawRules*>(parent()) != nullptr;
}

std::string DrawTarget::defaultName() const {
    const DrawRules* owner = rules();
    if (owner == nullptr) return "Draw Rule";
    const auto& list = owner->targets();
    const auto it = std::find(list.begin(), list.end(), this);
    const long position = it == list.end() ? 0 : (it - list.begin()) + 1;
    return "Draw Rule " + std::to_string(position);
}

std::string DrawTarget::toString() const { return displayName() + " " + DrawTargetBase::toString(); }

}  // namespace kavo::model
