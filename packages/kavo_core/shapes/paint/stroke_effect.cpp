#include "kavo_core/shapes/paint/stroke_effect.hpp"

#include <algorithm>

#include "kavo_core/component/container_component.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {
PathEffectEngine* gPathEffectEngine = nullptr;
}  // namespace

void setPathEffectEngine(PathEffectEngine* engine) { gPathEffectEngine = engine; }
PathEffectEngine* pathEffectEngine() { return gPathEffectEngine; }

EffectsContainer* effectsContainerOf(Component* component) {
    return dynamic_cast<EffectsContainer*>(component);
}

CachedEffectPath::CachedEffectPath() = default;
CachedEffectPath::~CachedEffectPath() = default;
void CachedEffectPath::invalidateEffect() { renderPath.reset(); }

// ---- StrokeEffect ----

StrokeEffect::~StrokeEffect() = default;

void StrokeEffect::addPathProvider(const PathProvider& provider) {
    for (auto& [key, path] : effectPaths_) {
        if (key == &provider) {
            path = createEffectPath();
            return;
        }
    }
    effectPaths_.emplace_back(&provider, createEffectPath());
}

void StrokeEffect::removePathProvider(const PathProvider& provider) {
    std::erase_if(effectPaths_, [&](const auto& entry) { return entry.first == &provider; });
}

void StrokeEffect::invalidateEffect(const PathProvider* provider) {
    if (provider == nullptr) {
        for (auto& [key, path] : effectPaths_) path->invalidateEffect();
    } else if (EffectPath* path = effectPathOf(*provider)) {
        path->invalidateEffect();
    }
}

void StrokeEffect::invalidateEffectFromLocal() {
    for (auto& [key, path] : effectPaths_) {
        if (auto* cached = dynamic_cast<CachedEffectPath*>(path.get())) {
            cached->dashesDirty = true;
            cached->invalidateEffect();
        }
    }
    if (EffectsContainer* container = joinedContainer()) container->invalidateEffects(this);
}

EffectPath* StrokeEffect::effectPathOf(const PathProvider& provider) const {
    for (const auto& [key, path] : effectPaths_) {
        if (key == &provider) return path.get();
    }
    return nullptr;
}

std::vector<const PathProvider*> StrokeEffect::providers() const {
    std::vector<const PathProvider*> keys;
    keys.reserve(effectPaths_.size());
    for (const auto& [key, path] : effectPaths_) keys.push_back(key);
    return keys;
}

EffectsContainer* StrokeEffect::joinedContainer() const {
    return joinedOwner_.expired() ? nullptr : joined_;
}

void StrokeEffect::joinParentChain() {
    live_ = true;
    ContainerComponent* parent = effectComponent().parent();
    EffectsContainer* container = effectsContainerOf(parent);
    if (container == nullptr) return;
    joined_ = container;
    joinedOwner_ = parent->weak_from_this();
    container->addStrokeEffect(*this);
}

void StrokeEffect::leaveChain() {
    live_ = false;
    EffectsContainer* container = joinedContainer();
    joined_ = nullptr;
    joinedOwner_.reset();
    if (container != nullptr) container->removeStrokeEffect(*this);
}

void StrokeEffect::moveChain() {
    if (!live_) return;
    // Re-parented without being removed: the old chain must not keep drawing it.
    leaveChain();
    joinParentChain();
}

// ---- EffectsContainer ----

EffectsContainer::~EffectsContainer() = default;

void EffectsContainer::addStrokeEffect(StrokeEffect& effect) {
    effects_.emplace_back(&effect, effect.effectComponent().weak_from_this());
    sortOnly();
    invalidateEffects();
}

void EffectsContainer::removeStrokeEffect(StrokeEffect& effect) {
    auto found = std::find_if(effects_.begin(), effects_.end(),
                              [&](const auto& entry) { return entry.first == &effect; });
    if (found == effects_.end()) return;
    effects_.erase(found);
    sortOnly();
    invalidateEffects();
}

void EffectsContainer::sortEffects() {
    sortOnly();
    invalidateEffects();
}

void EffectsContainer::sortOnly() {
    std::erase_if(effects_, [](const auto& entry) { return entry.second.expired(); });
    std::stable_sort(effects_.begin(), effects_.end(), [](const auto& a, const auto& b) {
        return a.first->effectComponent().childOrder() < b.first->effectComponent().childOrder();
    });
}

std::vector<StrokeEffect*> EffectsContainer::effects() const {
    std::vector<StrokeEffect*> live;
    live.reserve(effects_.size());
    for (const auto& [effect, owner] : effects_) {
        if (!owner.expired()) live.push_back(effect);
    }
    return live;
}

bool EffectsContainer::hasEffects() const {
    return std::any_of(effects_.begin(), effects_.end(),
                       [](const auto& entry) { return !entry.second.expired(); });
}

void EffectsContainer::invalidateEffects(StrokeEffect* invalidatingEffect) {
    invalidateChain(invalidatingEffect);
}

void EffectsContainer::invalidateChain(StrokeEffect* invalidatingEffect) {
    bool started = invalidatingEffect == nullptr;
    // A copy: an invalidation may reach code that edits the chain.
    for (StrokeEffect* effect : effects()) {
        if (started) effect->invalidateEffect();
        if (effect == invalidatingEffect) started = true;
    }
    if (effectsChanged) effectsChanged();
}

}  // namespace kavo::model
