#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kavo::core {
class Core;
}
namespace kavo::native {
class RenderPath;
}

namespace kavo::model {

class Component;
class ShapePaint;
class EffectsContainer;

// The identity under which an effect keeps its per-path state.
class PathProvider {
public:
    virtual ~PathProvider() = default;
};

// One effect's state for one path provider.
class EffectPath {
public:
    virtual ~EffectPath() = default;
    virtual void invalidateEffect() {}
};

// The cached output of a dash or trim for one provider.
class CachedEffectPath : public EffectPath {
public:
    CachedEffectPath();
    ~CachedEffectPath() override;
    void invalidateEffect() override;
    std::unique_ptr<native::RenderPath> renderPath;
    bool dashesDirty = true;
};

// A dash or trim as the native renderer computes it.
struct DashSpec {
    struct Dash {
        double length;
        bool percentage;
    };
    std::vector<Dash> dashes;
    double offset = 0;
    bool offsetIsPercentage = false;
};
struct TrimSpec {
    double start = 0;
    double end = 0;
    double offset = 0;
    int mode = 0;
};
class PathEffectEngine {
public:
    virtual ~PathEffectEngine() = default;
    virtual std::unique_ptr<native::RenderPath> dash(const DashSpec& spec, native::RenderPath& path) = 0;
    virtual std::unique_ptr<native::RenderPath> trim(const TrimSpec& spec, native::RenderPath& path,
                                                     bool fill) = 0;
};
// Process-wide; without one, dashes and trims pass paths through.
void setPathEffectEngine(PathEffectEngine* engine);
PathEffectEngine* pathEffectEngine();

// A path effect: turns an input path into an output path, per provider.
class StrokeEffect {
public:
    virtual ~StrokeEffect();

    virtual std::unique_ptr<EffectPath> createEffectPath() { return std::make_unique<EffectPath>(); }
    virtual void addPathProvider(const PathProvider& provider);
    virtual void removePathProvider(const PathProvider& provider);
    // Null: every provider.
    virtual void invalidateEffect(const PathProvider* provider = nullptr);
    void invalidateEffectFromLocal();
    // The output for the provider, or `path` itself when nothing applies.
    virtual native::RenderPath* renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                                 ShapePaint& paint) = 0;

    EffectPath* effectPathOf(const PathProvider& provider) const;
    std::size_t effectPathCount() const { return effectPaths_.size(); }
    std::vector<const PathProvider*> providers() const;
    // The container whose chain the effect joined, if any.
    EffectsContainer* joinedContainer() const;
    virtual Component& effectComponent() = 0;

protected:
    // Joins the parent's chain; leaves the chain it was in first.
    void joinParentChain();
    void leaveChain();
    // A parent change of a live effect moves it between chains.
    void moveChain();
    bool isLive() const { return live_; }
    template <class F>
    void forEachEffectPath(F&& f) {
        for (auto& [key, path] : effectPaths_) f(*path);
    }

private:
    friend class EffectsContainer;
    std::vector<std::pair<const PathProvider*, std::unique_ptr<EffectPath>>> effectPaths_;
    EffectsContainer* joined_ = nullptr;
    std::weak_ptr<core::Core> joinedOwner_;
    bool live_ = false;
};

// The ordered chain of effects of a paint or an effect group.
class EffectsContainer {
public:
    virtual ~EffectsContainer();

    virtual void addStrokeEffect(StrokeEffect& effect);
    virtual void removeStrokeEffect(StrokeEffect& effect);
    void sortEffects();
    virtual void invalidateEffects(StrokeEffect* invalidatingEffect = nullptr);
    // The live effects, in child order.
    std::vector<StrokeEffect*> effects() const;
    bool hasEffects() const;
    // Notified at the end of every invalidation.
    std::function<void()> effectsChanged;

protected:
    void invalidateChain(StrokeEffect* invalidatingEffect);

private:
    void sortOnly();
    std::vector<std::pair<StrokeEffect*, std::weak_ptr<core::Core>>> effects_;
};

// What a paint or effect group is, seen from an effect.
EffectsContainer* effectsContainerOf(Component* component);

}  // namespace kavo::model
