#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/drawing/artboard_draw_state.hpp"
#include "kavo_core/drawing/drawable.hpp"

namespace kavo::model {

const ComponentLinks& Artboard::isolatedComponents() const { return draw_->isolated; }

bool Artboard::hasIsolatedComponents() const { return !draw_->isolated.empty(); }

void Artboard::setIsolationChangedListener(std::function<void()> listener) {
    draw_->isolationChanged = std::move(listener);
}

bool Artboard::isInIsolationScope(const Component& component) const {
    if (draw_->isolated.empty() || &component == this) return true;
    bool inside = false;
    component.walkAncestors([&](const Component& c) {
        inside = draw_->isolated.contains(&c);
        return !inside;
    });
    return inside;
}

void Artboard::registerIsolated(Component& component) {
    if (draw_->isolated.add(component)) isolationChanged();
}

void Artboard::unregisterIsolated(Component& component) {
    draw_->autoIsolated.remove(&component);
    if (draw_->isolated.remove(&component)) isolationChanged();
}

void Artboard::isolationChanged() {
    if (draw_->isolationChanged) draw_->isolationChanged();
    addDirt(ComponentDirt::paint);
    for (Drawable* d : draw_->drawables) {
        if ((d->dirt() & ComponentDirt::paint) == 0) d->addDirt(ComponentDirt::paint);
    }
    invalidatePathVisibility();
}

bool Artboard::isLiveUserEdit() const {
    const KavoFile* file = document();
    // Received changes and replays run with recording off or flagged.
    return file != nullptr && file->isRecording() && !file->isApplyingJournalEntry() &&
           !file->isIncrementalSync() && !file->isLoading();
}

// Objects made while isolating stay visible: a new top-level transform
// component is isolated too, and redundant automatic flags are scrubbed.
void Artboard::isolateAutomatically(Component& component) {
    if (!isLiveUserEdit() || draw_->isolated.empty()) return;
    auto scrub = [this] {
        if (draw_->autoIsolated.size() < 2) return;
        for (const auto& member : draw_->autoIsolated.members()) {
            if (!member->hasAncestorFlag(ComponentFlags::isolated)) continue;
            draw_->autoIsolated.remove(member.get());
            const bool was = draw_->isolated.remove(member.get());
            member->clearFlag(ComponentFlags::isolated);
            if (was) isolationChanged();
        }
    };
    if (component.isFlagged(ComponentFlags::isolated)) {
        if (!draw_->autoIsolated.empty()) scrub();
        return;
    }
    if (dynamic_cast<TransformComponent*>(&component) == nullptr ||
        component.hasAncestorFlag(ComponentFlags::isolated)) {
        return;
    }
    draw_->autoIsolated.add(component);
    // Set before the flag, so the flag's own hook finds it registered.
    draw_->isolated.add(component);
    int64_t flags = component.flags() | ComponentFlags::isolated;
    flags &= ~ComponentFlags::editorHidden;
    component.setFlags(flags);
    isolationChanged();
    scrub();
}

}  // namespace kavo::model
