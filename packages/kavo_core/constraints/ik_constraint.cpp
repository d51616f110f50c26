#include "kavo_core/constraints/ik_constraint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/root_bone.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

IKConstraint::~IKConstraint() {
    for (BoneChainLink& link : chain_) {
        if (!link.alive.expired()) link.bone->removePeerConstraint(*this);
    }
}

bool IKConstraint::validate() {
    return IKConstraintBase::validate() && dynamic_cast<Bone*>(parent()) != nullptr;
}

void IKConstraint::onAdded() {
    IKConstraintBase::onAdded();
    buildFKChain();
}

void IKConstraint::onRemoved() {
    clearFKChain();
    markConstraintDirty();
    IKConstraintBase::onRemoved();
}

void IKConstraint::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    IKConstraintBase::parentChanged(from, to);
    // A moved constraint poses the chain of its new bone, never the old one.
    if (isValidated()) buildFKChain();
}

void IKConstraint::parentBoneCountChanged(int64_t, int64_t) {
    buildFKChain();
    markConstraintDirty();
    if (auto* component = constrainedComponent()) component->constraintsNotifier().notifyListeners();
}

void IKConstraint::buildFKChain() {
    std::vector<Bone*> bones;
    if (auto* bone = dynamic_cast<Bone*>(parent())) {
        bones.push_back(bone);
        int64_t remaining = parentBoneCount();
        while (dynamic_cast<RootBone*>(bones.back()) == nullptr) {
            auto* next = dynamic_cast<Bone*>(bones.back()->parent());
            if (next == nullptr || remaining < 1) break;
            bones.push_back(next);
            remaining--;
        }
        std::reverse(bones.begin(), bones.end());
    }
    if (bones.empty() && chain_.empty()) return;
    clearFKChain();
    chain_.reserve(bones.size());
    for (Bone* bone : bones) {
        BoneChainLink link;
        link.index = static_cast<int>(chain_.size());
        link.bone = bone;
        link.alive = std::static_pointer_cast<Component>(bone->shared_from_this());
        chain_.push_back(std::move(link));
        bone->markRebuildDependencies();
        bone->addPeerConstraint(*this);
    }
    markRebuildDependencies();
}

void IKConstraint::clearFKChain() {
    for (BoneChainLink& link : chain_) {
        if (link.alive.expired()) continue;
        link.bone->markRebuildDependencies();
        link.bone->removePeerConstraint(*this);
    }
    chain_.clear();
}

void IKConstraint::markConstraintDirty() {
    IKConstraintBase::markConstraintDirty();
    for (std::size_t i = 0; i + 1 < chain_.size(); ++i) {
        if (!chain_[i].alive.expired()) chain_[i].bone->markTransformDirty();
    }
}

void IKConstraint::buildDependencies() {
    IKConstraintBase::buildDependencies();
    auto* constrained = constrainedComponent();
    if (constrained != nullptr && !chain_.empty()) {
        for (std::size_t i = 0; i + 1 < chain_.size(); ++i) {
            if (chain_[i].alive.expired()) continue;
            for (Component* child : chain_[i].bone->children()) {
                if (dynamic_cast<TransformComponent*>(child) == nullptr) continue;
                const bool inChain = std::any_of(chain_.begin(), chain_.end(), [&](const auto& l) {
                    return static_cast<Component*>(l.bone) == child;
                });
                if (!inChain) constrained->addDependent(*child, this);
            }
        }
    }
    markConstraintDirty();
}

void IKConstraint::updateParentWorldInverse(BoneChainLink& link) {
    if (const auto* p = dynamic_cast<const TransformComponent*>(link.bone->parent())) {
        // A singular parent keeps the previous inverse.
        native::Mat2D::invert(link.parentWorldInverse, p->worldTransform());
    } else {
        link.parentWorldInverse = native::Mat2D();
    }
}

void IKConstraint::constrainRotation(BoneChainLink& link, double rotation) {
    Bone& bone = *link.bone;
    native::Mat2D& m = bone.transform();
    if (rotation == 0) {
        m = native::Mat2D();
    } else {
        native::Mat2D::fromRotation(m, rotation);
    }
    const native::TransformComponents& c = link.components;
    m[4] = static_cast<float>(c.x());
    m[5] = static_cast<float>(c.y());
    m[0] = static_cast<float>(m[0] * c.scaleX());
    m[1] = static_cast<float>(m[1] * c.scaleX());
    m[2] = static_cast<float>(m[2] * c.scaleY());
    m[3] = static_cast<float>(m[3] * c.scaleY());
    if (c.skew() != 0) {
        m[2] = static_cast<float>(m[0] * c.skew() + m[2]);
        m[3] = static_cast<float>(m[1] * c.skew() + m[3]);
    }
    bone.composeWorldTransform();
    bone.notifyChangeWorldTransform();
}

void IKConstraint::solve1(BoneChainLink& link, const native::Vec2D& target) {
    const native::Vec2D origin = link.bone->worldTranslation();
    const native::Mat2D& inv = link.parentWorldInverse;
    const double dx = target.x - origin.x;
    const double dy = target.y - origin.y;
    const double r = std::atan2(inv[1] * dx + inv[3] * dy, inv[0] * dx + inv[2] * dy);
    constrainRotation(link, r);
    link.angle = r;
}

void IKConstraint::solve2(BoneChainLink& first, BoneChainLink& last, const native::Vec2D& target) {
    constexpr double pi = std::numbers::pi;
    BoneChainLink& second = chain_[first.index + 1];
    const native::Mat2D& pwi = first.parentWorldInverse;
    const native::Vec2D tipWorld = last.bone->tipWorldTranslation();
    const native::Vec2D a2 = pwi * first.bone->worldTranslation();
    const native::Vec2D b2 = pwi * second.bone->worldTranslation();
    const native::Vec2D c2 = pwi * tipWorld;
    const native::Vec2D t2 = pwi * target;
    const double a = std::hypot(c2.x - b2.x, c2.y - b2.y);
    const double b = std::hypot(b2.x - a2.x, b2.y - a2.y);
    const double c = std::hypot(t2.x - a2.x, t2.y - a2.y);
    // A zero side has no triangle: the law of cosines would divide by zero
    // and its NaN angles would reach every bone below.
    if (a == 0 || b == 0 || c == 0) return;
    const double alpha = std::acos(std::clamp((b * b + c * c - a * a) / (2 * b * c), -1.0, 1.0));
    const double beta = std::acos(std::clamp((a * a + b * b - c * c) / (2 * a * b), -1.0, 1.0));
    const double theta = std::atan2(t2.y - a2.y, t2.x - a2.x);
    const bool inv = invertDirection();
    const double r1 = inv ? theta - alpha : theta + alpha;
    double r2 = inv ? pi - beta : beta - pi;
    if (&second != &last) {
        const native::Vec2D sw = second.bone->worldTranslation();
        const native::Mat2D& next = chain_[second.index + 1].parentWorldInverse;
        const double vx = tipWorld.x - sw.x;
        const double vy = tipWorld.y - sw.y;
        r2 += -std::atan2(next[1] * vx + next[3] * vy, next[0] * vx + next[2] * vy);
    }
    constrainRotation(first, r1);
    constrainRotation(second, r2);
    if (&second != &last) last.bone->composeWorldTransform();
    first.angle = r1;
    second.angle = r2;
}

void IKConstraint::constrain(TransformComponent&) {
    const WorldTransformComponent* t = target();
    if (t == nullptr || t->isCollapsed() || chain_.empty()) return;
    for (const BoneChainLink& link : chain_) {
        if (link.alive.expired()) return;
    }
    const native::Vec2D targetPoint = t->worldTranslation();

    for (BoneChainLink& link : chain_) {
        updateParentWorldInverse(link);
        const native::Mat2D local = link.parentWorldInverse.mul(link.bone->worldTransform());
        native::Mat2D::decompose(local, link.components);
        link.unchanged = false;
        if (link.hasLastLocal) {
            const native::Mat2D expected = parentWorld(*link.bone).mul(link.lastLocal);
            link.unchanged = native::Mat2D::areEqual(expected, link.bone->worldTransform());
        }
        // Still our own output: solve again from the forward pose, not from it.
        if (link.unchanged) link.components.setRotation(link.forwardRotation);
        link.forwardRotation = link.components.rotation();
    }

    bool restoring = false;
    for (BoneChainLink& link : chain_) {
        restoring = restoring || link.unchanged;
        if (!restoring) continue;
        updateParentWorldInverse(link);
        constrainRotation(link, link.components.rotation());
    }

    const std::size_t n = chain_.size();
    if (n == 1) {
        solve1(chain_[0], targetPoint);
    } else if (n == 2) {
        solve2(chain_[0], chain_[1], targetPoint);
    } else {
        for (std::size_t j = 0; j + 1 < n; ++j) {
            solve2(chain_[j], chain_[n - 1], targetPoint);
            for (std::size_t k = j + 1; k + 1 < n; ++k) updateParentWorldInverse(chain_[k]);
        }
    }

    const double s = strength();
    if (s != 1) {
        for (BoneChainLink& link : chain_) {
            const double from = link.components.rotation();
            constrainRotation(link, positiveTurn(from) + shortestTurn(from, link.angle) * s);
        }
    }
    for (BoneChainLink& link : chain_) {
        link.lastLocal = link.bone->transform();
        link.hasLastLocal = true;
    }
}

}  // namespace kavo::model
