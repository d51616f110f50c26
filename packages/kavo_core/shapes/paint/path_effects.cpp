#include "kavo_core/shapes/paint/path_effects.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "kavo_core/component/container_component.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {

// Depth of the group calls on the stack; a chain of groups deeper than the
// cap (a cycle that slipped in) stops instead of recursing without end.
class GroupEffectNesting {
public:
    GroupEffectNesting() : ok_(++depth_ <= GroupEffect::maxNesting) {}
    ~GroupEffectNesting() { --depth_; }
    GroupEffectNesting(const GroupEffectNesting&) = delete;
    GroupEffectNesting& operator=(const GroupEffectNesting&) = delete;
    bool ok() const { return ok_; }

private:
    static inline int depth_ = 0;
    bool ok_;
};

// The cached output of a dash or trim, computed when missing.
native::RenderPath* cachedEffectOutput(EffectPath* entry, native::RenderPath& path,
                                       const std::function<std::unique_ptr<native::RenderPath>(
                                           PathEffectEngine&, native::RenderPath&)>& compute) {
    auto* cached = dynamic_cast<CachedEffectPath*>(entry);
    PathEffectEngine* engine = pathEffectEngine();
    if (cached == nullptr || engine == nullptr) return &path;
    if (cached->renderPath == nullptr) {
        cached->renderPath = compute(*engine, path);
        cached->dashesDirty = false;
    }
    return cached->renderPath != nullptr ? cached->renderPath.get() : &path;
}

void invalidateEffectParent(Component& component) {
    if (auto* effect = dynamic_cast<StrokeEffect*>(component.parent())) effect->invalidateEffectFromLocal();
}

}  // namespace

// ---- Dash ----

void Dash::lengthChanged(double, double) { invalidateEffectParent(*this); }
void Dash::lengthIsPercentageChanged(bool, bool) { invalidateEffectParent(*this); }

// ---- DashPath ----

DashSpec DashPath::spec() const {
    DashSpec spec;
    spec.offset = offset();
    spec.offsetIsPercentage = offsetIsPercentage();
    double total = 0;
    for (Component* child : children()) {
        if (child->coreType() != DashBase::typeKey) continue;
        const auto& dash = static_cast<const DashBase&>(*child);
        double length = dash.length();
        // One negative or non-finite length spoils the pattern: the path is kept.
        if (!std::isfinite(length) || length < 0) return {};
        spec.dashes.push_back({length, dash.lengthIsPercentage()});
        total += length;
    }
    if (!(total > 0) || !std::isfinite(total)) spec.dashes.clear();
    return spec;
}

native::RenderPath* DashPath::renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                               ShapePaint& paint) {
    if (!paint.isStroke()) return &path;
    return cachedEffectOutput(effectPathOf(provider), path,
                              [this](PathEffectEngine& engine, native::RenderPath& input) {
                                  DashSpec pattern = spec();
                                  return pattern.dashes.empty() ? nullptr : engine.dash(pattern, input);
                              });
}

void DashPath::childAdded(Component& child) {
    StrokeEffectComponent::childAdded(child);
    if (child.coreType() == DashBase::typeKey) invalidateEffectFromLocal();
}

void DashPath::childRemoved(Component& child) {
    StrokeEffectComponent::childRemoved(child);
    if (child.coreType() == DashBase::typeKey) invalidateEffectFromLocal();
}

void DashPath::offsetChanged(double, double) { invalidateEffectFromLocal(); }
void DashPath::offsetIsPercentageChanged(bool, bool) { invalidateEffectFromLocal(); }

// ---- TrimPath ----

native::RenderPath* TrimPath::renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                               ShapePaint& paint) {
    return cachedEffectOutput(effectPathOf(provider), path,
                              [this, &paint](PathEffectEngine& engine, native::RenderPath& input) {
                                  TrimSpec spec{start(), end(), offset(), static_cast<int>(modeValue())};
                                  return engine.trim(spec, input, !paint.isStroke());
                              });
}

void TrimPath::startChanged(double, double) { invalidateEffectFromLocal(); }
void TrimPath::endChanged(double, double) { invalidateEffectFromLocal(); }
void TrimPath::offsetChanged(double, double) { invalidateEffectFromLocal(); }
void TrimPath::modeValueChanged(int64_t, int64_t) { invalidateEffectFromLocal(); }

// ---- GroupEffect ----

void GroupEffect::addPathProvider(const PathProvider& provider) {
    GroupEffectNesting nesting;
    if (!nesting.ok()) return;
    for (StrokeEffect* effect : effects()) effect->addPathProvider(provider);
    StrokeEffect::addPathProvider(provider);
}

void GroupEffect::removePathProvider(const PathProvider& provider) {
    GroupEffectNesting nesting;
    if (!nesting.ok()) return;
    for (StrokeEffect* effect : effects()) effect->removePathProvider(provider);
    StrokeEffect::removePathProvider(provider);
}

void GroupEffect::invalidateEffect(const PathProvider* provider) {
    GroupEffectNesting nesting;
    if (!nesting.ok()) return;
    for (StrokeEffect* effect : effects()) effect->invalidateEffect(provider);
}

native::RenderPath* GroupEffect::renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                                  ShapePaint& paint) {
    GroupEffectNesting nesting;
    if (!nesting.ok()) return &path;
    native::RenderPath* current = &path;
    for (StrokeEffect* effect : effects()) current = effect->renderEffectPath(provider, *current, paint);
    return current;
}

void GroupEffect::addStrokeEffect(StrokeEffect& effect) {
    GroupEffectNesting nesting;
    if (!nesting.ok()) return;
    for (const PathProvider* key : providers()) effect.addPathProvider(*key);
    EffectsContainer::addStrokeEffect(effect);
}

void GroupEffect::removeStrokeEffect(StrokeEffect& effect) {
    for (const PathProvider* key : providers()) effect.removePathProvider(*key);
    EffectsContainer::removeStrokeEffect(effect);
}

void GroupEffect::invalidateEffects(StrokeEffect* invalidatingEffect) {
    GroupEffectNesting nesting;
    if (!nesting.ok()) return;
    for (TargetEffect* target : targetEffects()) target->invalidateEffectFromLocal();
    invalidateChain(invalidatingEffect);
}

void GroupEffect::addTargetEffect(TargetEffect& target) {
    for (const auto& entry : targets_) {
        if (entry.first == &target) return;
    }
    targets_.emplace_back(&target, target.weak_from_this());
}

void GroupEffect::removeTargetEffect(TargetEffect& target) {
    std::erase_if(targets_, [&](const auto& entry) { return entry.first == &target || entry.second.expired(); });
}

std::vector<TargetEffect*> GroupEffect::targetEffects() const {
    std::vector<TargetEffect*> live;
    for (const auto& [target, owner] : targets_) {
        if (!owner.expired()) live.push_back(target);
    }
    return live;
}

bool GroupEffect::leadsTo(const GroupEffect& group) const {
    std::unordered_set<const GroupEffect*> seen;
    std::vector<GroupEffect*> pending{const_cast<GroupEffect*>(this)};
    while (!pending.empty()) {
        GroupEffect* next = pending.back();
        pending.pop_back();
        if (next == &group) return true;
        if (!seen.insert(next).second) continue;
        next->forEachChild([&](Component& child) {
            if (child.coreType() == TargetEffectBase::typeKey) {
                if (GroupEffect* applied = static_cast<TargetEffect&>(child).groupEffect()) {
                    pending.push_back(applied);
                }
            }
            return true;
        });
    }
    return false;
}

// ---- TargetEffect ----

GroupEffect* TargetEffect::groupEffect() const { return groupOwner_.expired() ? nullptr : group_; }

GroupEffect* TargetEffect::resolveGroup() const {
    KavoFile* file = document();
    if (file == nullptr) return nullptr;
    auto found = std::dynamic_pointer_cast<GroupEffect>(file->resolve<core::Core>(targetId()));
    if (found == nullptr) return nullptr;
    // Refuse a group that would apply a group this target sits in: the
    // fan-out and the drawing would come back to this chain for ever.
    bool cycle = false;
    const_cast<TargetEffect*>(this)->walkAncestors([&](Component& ancestor) {
        if (&ancestor == this || ancestor.coreType() != GroupEffectBase::typeKey) return true;
        cycle = found->leadsTo(static_cast<GroupEffect&>(ancestor));
        return !cycle;
    });
    return cycle ? nullptr : found.get();
}

void TargetEffect::linkGroup(GroupEffect* group) {
    group_ = group;
    groupOwner_ = group != nullptr ? group->weak_from_this() : std::weak_ptr<core::Core>();
    if (group == nullptr) return;
    group->addTargetEffect(*this);
    forEachEffectPath([group](EffectPath& entry) {
        if (auto* target = dynamic_cast<TargetEffectPath*>(&entry)) group->addPathProvider(*target->groupProvider);
    });
}

void TargetEffect::unlinkGroup() {
    GroupEffect* group = groupEffect();
    group_ = nullptr;
    groupOwner_.reset();
    if (group == nullptr) return;
    group->removeTargetEffect(*this);
    forEachEffectPath([group](EffectPath& entry) {
        if (auto* target = dynamic_cast<TargetEffectPath*>(&entry)) group->removePathProvider(*target->groupProvider);
    });
}

void TargetEffect::addPathProvider(const PathProvider& provider) {
    StrokeEffect::addPathProvider(provider);
    auto* entry = dynamic_cast<TargetEffectPath*>(effectPathOf(provider));
    if (GroupEffect* group = groupEffect(); group != nullptr && entry != nullptr) {
        group->addPathProvider(*entry->groupProvider);
    }
}

void TargetEffect::removePathProvider(const PathProvider& provider) {
    auto* entry = dynamic_cast<TargetEffectPath*>(effectPathOf(provider));
    if (GroupEffect* group = groupEffect(); group != nullptr && entry != nullptr) {
        group->removePathProvider(*entry->groupProvider);
    }
    StrokeEffect::removePathProvider(provider);
}

void TargetEffect::invalidateEffect(const PathProvider* provider) {
    GroupEffect* group = groupEffect();
    if (group == nullptr) return;
    auto pass = [group](EffectPath& entry) {
        if (auto* target = dynamic_cast<TargetEffectPath*>(&entry)) group->invalidateEffect(target->groupProvider.get());
    };
    if (provider == nullptr) {
        forEachEffectPath(pass);
    } else if (EffectPath* entry = effectPathOf(*provider)) {
        pass(*entry);
    }
}

native::RenderPath* TargetEffect::renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                                   ShapePaint& paint) {
    GroupEffect* group = groupEffect();
    auto* entry = dynamic_cast<TargetEffectPath*>(effectPathOf(provider));
    if (group == nullptr || entry == nullptr) return &path;
    return group->renderEffectPath(*entry->groupProvider, path, paint);
}

void TargetEffect::onAdded() {
    linkGroup(resolveGroup());
    StrokeEffectComponent::onAdded();
}

void TargetEffect::onRemoved() {
    // Leaving a group's chain passes its key removals on to the linked group.
    StrokeEffectComponent::onRemoved();
    if (GroupEffect* group = groupEffect()) group->removeTargetEffect(*this);
    group_ = nullptr;
    groupOwner_.reset();
}

void TargetEffect::targetIdChanged(const core::Id&, const core::Id&) {
    unlinkGroup();
    linkGroup(resolveGroup());
    invalidateEffectFromLocal();
}

void TargetEffect::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    // A new place may make the group lead back to this chain.
    if (isLive() && groupEffect() != nullptr && resolveGroup() != groupEffect()) unlinkGroup();
    StrokeEffectComponent::parentChanged(from, to);
}

}  // namespace kavo::model
