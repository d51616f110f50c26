#pragma once

#include <memory>
#include <vector>

#include "kavo_core/constraints/targeted_constraint.hpp"
#include "kavo_core/generated/ik_constraint_base.hpp"

namespace kavo::model {

class Bone;

// Bends a chain of bones so that the tip of its last bone (the parent of the
// constraint) reaches the target, two bones at a time, mixing the solved
// rotations with the forward pose by strength.
class IKConstraint : public IKConstraintBase {
public:
    // One bone of the chain; the constraint owns the link, not the bone.
    struct BoneChainLink {
        int index = 0;
        Bone* bone = nullptr;
        std::weak_ptr<Component> alive;
        double angle = 0;
        native::TransformComponents components;
        native::Mat2D parentWorldInverse;
        double forwardRotation = 0;
        bool unchanged = false;
        native::Mat2D lastLocal;
        bool hasLastLocal = false;
    };

    ~IKConstraint() override;

    std::string defaultName() const override { return "IK"; }
    bool validate() override;
    void onAdded() override;
    void onRemoved() override;
    void markConstraintDirty() override;
    void buildDependencies() override;
    void constrain(TransformComponent& component) override;
    const std::vector<BoneChainLink>& chain() const { return chain_; }

    void solve1(BoneChainLink& link, const native::Vec2D& target);
    void solve2(BoneChainLink& first, BoneChainLink& last, const native::Vec2D& target);

protected:
    void parentBoneCountChanged(int64_t from, int64_t to) override;
    void invertDirectionChanged(bool, bool) override { markConstraintDirty(); }
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;

private:
    void buildFKChain();
    void clearFKChain();
    static void constrainRotation(BoneChainLink& link, double rotation);
    static void updateParentWorldInverse(BoneChainLink& link);

    std::vector<BoneChainLink> chain_;
};

}  // namespace kavo::model
