#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/component/container_component.hpp"
#include "kavo_core/generated/draw_rules_base.hpp"
#include "kavo_core/generated/draw_target_base.hpp"

namespace kavo::model {

class Drawable;
class DrawTarget;

enum class DrawRuleState : uint8_t { valid, noTarget, cycle };
enum class DrawTargetPlacement : uint8_t { before, after };

// User-authored draw-order rules of the transform component that is its
// parent: its targets each move the drawables the rules govern next to
// another drawable. Targets and links are non-owning.
class DrawRules : public DrawRulesBase {
public:
    const std::vector<DrawTarget*>& targets() const { return targets_; }
    DrawTarget* activeTarget() const;
    DrawRules* parentRules() const { return parentRules_; }
    // Told whenever a target's state or the selection changes.
    void setDrawRulesChangedListener(std::function<void()> listener) {
        drawRulesChanged_ = std::move(listener);
    }
    void notifyDrawRulesChanged() const {
        if (drawRulesChanged_) drawRulesChanged_();
    }

    void onAddedDirty() override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void sortChildren() override;
    bool validate() override;
    std::string defaultName() const override { return "Draw Rules"; }

protected:
    void drawTargetIdChanged(const core::Id& from, const core::Id& to) override;

private:
    friend class Artboard;
    void queueRulesUpdate();
    void markArtboardNaturalOrderDirty();

    std::vector<DrawTarget*> targets_;
    std::weak_ptr<core::Core> activeTarget_;
    DrawRules* parentRules_ = nullptr;
    std::function<void()> drawRulesChanged_;
};

// One rule: the drawables its rules govern paint before or after `drawable`.
class DrawTarget : public DrawTargetBase {
public:
    Drawable* drawable() const;
    void setDrawable(Drawable* value);
    DrawRuleState ruleState() const { return ruleState_; }
    void setRuleState(DrawRuleState state);
    DrawTargetPlacement placement() const {
        return placementValue() == 1 ? DrawTargetPlacement::after : DrawTargetPlacement::before;
    }
    DrawRules* rules() const;

    void onAddedDirty() override;
    void onRemoved() override;
    bool validate() override;
    std::string defaultName() const override;
    // Log lines lead with the rule's shown name.
    std::string toString() const override;

protected:
    void drawableIdChanged(const core::Id& from, const core::Id& to) override;
    void placementValueChanged(int64_t from, int64_t to) override;

private:
    friend class Artboard;
    void watchDrawable(const std::shared_ptr<Drawable>& drawable);

    std::weak_ptr<core::Core> drawable_;
    core::RemovedCallbackRef drawableRemoved_;
    DrawRuleState ruleState_ = DrawRuleState::valid;
    // Sort scratch: the group collected under this target and the targets
    // placed after it.
    Drawable* first_ = nullptr;
    Drawable* last_ = nullptr;
    // The sort that last took this target; others do not group drawables.
    int sortVersion_ = -1;
};

}  // namespace kavo::model
