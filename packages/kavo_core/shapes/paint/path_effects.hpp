#pragma once

#include <memory>
#include <vector>

#include "kavo_core/generated/dash_base.hpp"
#include "kavo_core/generated/dash_path_base.hpp"
#include "kavo_core/generated/group_effect_base.hpp"
#include "kavo_core/generated/target_effect_base.hpp"
#include "kavo_core/generated/trim_path_base.hpp"
#include "kavo_core/shapes/paint/stroke_effect.hpp"

namespace kavo::model {

class GroupEffect;

// Hooks shared by every effect component: join the parent's chain when
// added, follow a new parent, leave when removed.
template <class Base>
class StrokeEffectComponent : public Base, public StrokeEffect {
public:
    void onAdded() override {
        Base::onAdded();
        joinParentChain();
    }
    void onRemoved() override {
        leaveChain();
        Base::onRemoved();
    }
    Component& effectComponent() override { return *this; }

protected:
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override {
        Base::parentChanged(from, to);
        moveChain();
    }
};

// One length of a dash pattern.
class Dash : public DashBase {
protected:
    void lengthChanged(double from, double to) override;
    void lengthIsPercentageChanged(bool from, bool to) override;

private:
    void patternChanged();
};

// Cuts a stroke's path into its dashes; fills pass through.
class DashPath : public StrokeEffectComponent<DashPathBase> {
public:
    std::unique_ptr<EffectPath> createEffectPath() override { return std::make_unique<CachedEffectPath>(); }
    native::RenderPath* renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                         ShapePaint& paint) override;
    // The pattern as the dasher gets it; empty when no length is usable.
    DashSpec spec() const;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    std::string defaultName() const override { return "Dash Path"; }

protected:
    void offsetChanged(double from, double to) override;
    void offsetIsPercentageChanged(bool from, bool to) override;
};

// Keeps a part of a path's length.
class TrimPath : public StrokeEffectComponent<TrimPathBase> {
public:
    std::unique_ptr<EffectPath> createEffectPath() override { return std::make_unique<CachedEffectPath>(); }
    native::RenderPath* renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                         ShapePaint& paint) override;
    std::string defaultName() const override { return "Trim Path"; }

protected:
    void startChanged(double from, double to) override;
    void endChanged(double from, double to) override;
    void offsetChanged(double from, double to) override;
    void modeValueChanged(int64_t from, int64_t to) override;
};

// A target effect's state for one provider: the key its group serves it by.
class TargetEffectPath : public EffectPath {
public:
    std::unique_ptr<PathProvider> groupProvider = std::make_unique<PathProvider>();
};

class TargetEffect;

// A chain of effects shared by paints through target effects.
class GroupEffect : public GroupEffectBase, public StrokeEffect, public EffectsContainer {
public:
    // Fan-out and rendering through nested groups stop this deep.
    static constexpr int maxNesting = 32;

    Component& effectComponent() override { return *this; }
    void addPathProvider(const PathProvider& provider) override;
    void removePathProvider(const PathProvider& provider) override;
    void invalidateEffect(const PathProvider* provider = nullptr) override;
    native::RenderPath* renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                         ShapePaint& paint) override;
    void addStrokeEffect(StrokeEffect& effect) override;
    void removeStrokeEffect(StrokeEffect& effect) override;
    void invalidateEffects(StrokeEffect* invalidatingEffect = nullptr) override;

    void addTargetEffect(TargetEffect& target);
    void removeTargetEffect(TargetEffect& target);
    std::vector<TargetEffect*> targetEffects() const;
    // Whether this group, through the targets inside it, applies `group`.
    bool leadsTo(const GroupEffect& group) const;
    std::string defaultName() const override { return "Effect Group"; }

private:
    std::vector<std::pair<TargetEffect*, std::weak_ptr<core::Core>>> targets_;
};

// Applies a group's chain in the chain it sits in.
class TargetEffect : public StrokeEffectComponent<TargetEffectBase> {
public:
    std::unique_ptr<EffectPath> createEffectPath() override { return std::make_unique<TargetEffectPath>(); }
    void addPathProvider(const PathProvider& provider) override;
    void removePathProvider(const PathProvider& provider) override;
    void invalidateEffect(const PathProvider* provider = nullptr) override;
    native::RenderPath* renderEffectPath(const PathProvider& provider, native::RenderPath& path,
                                         ShapePaint& paint) override;
    void onAdded() override;
    void onRemoved() override;
    GroupEffect* groupEffect() const;

protected:
    void targetIdChanged(const core::Id& from, const core::Id& to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;

private:
    // The group of `targetId`, unless applying it would lead back to a group
    // this target sits in.
    GroupEffect* resolveGroup() const;
    void linkGroup(GroupEffect* group);
    void unlinkGroup();
    GroupEffect* group_ = nullptr;
    std::weak_ptr<core::Core> groupOwner_;
};

}  // namespace kavo::model
