#include "kavo_core/component/transform_component.hpp"

#include <algorithm>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/constraint_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

namespace {

// Type keys of the children a transform component keeps by kind.
constexpr core::TypeKey clippingShapeTypeKey = 42;
constexpr core::TypeKey drawRulesTypeKey = 49;
constexpr core::TypeKey layerMaskTypeKey = 154;
constexpr core::TypeKey focusDataTypeKey = 653;

bool isConstraintChild(const Component& child) {
    return dynamic_cast<const ConstraintBase*>(&child) != nullptr;
}

std::weak_ptr<Component> weakComponentOf(Component& component) {
    return std::static_pointer_cast<Component>(component.shared_from_this());
}

}  // namespace

std::string toString(TransformSpace space) {
    return space == TransformSpace::local ? "TransformSpace.local" : "TransformSpace.world";
}

// ---- LazyNotifier ----

LazyNotifier::LazyNotifier() = default;
LazyNotifier::~LazyNotifier() = default;

utilities::ChangeNotifier& LazyNotifier::get() {
    if (!notifier_) notifier_ = std::make_unique<utilities::ChangeNotifier>();
    return *notifier_;
}

void LazyNotifier::notify() {
    if (notifier_) notifier_->notifyListeners();
}

// ---- WorldTransformComponent ----

native::Vec2D WorldTransformComponent::worldTranslation() const {
    return {worldTransform_[4], worldTransform_[5]};
}

const native::Mat2D& WorldTransformComponent::parentWorldTransform() const {
    if (const auto* transformParent = dynamic_cast<const WorldTransformComponent*>(parent())) {
        return transformParent->worldTransform_;
    }
    return native::Mat2D::identity();
}

void WorldTransformComponent::notifyChangeWorldTransform() {
    markBoundsChanged();
    worldTransformNotifier_.notify();
}

BoundsDelegate* WorldTransformComponent::boundsDelegate() const {
    // The stage owns its items; one that went away is simply not told.
    return dynamic_cast<BoundsDelegate*>(boundsDelegate_.lock().get());
}

void WorldTransformComponent::markBoundsChanged() {
    if (auto held = boundsDelegate_.lock()) {
        if (auto* delegate = dynamic_cast<BoundsDelegate*>(held.get())) delegate->boundsChanged();
    }
}

void WorldTransformComponent::markAppearanceChanged() {
    if (auto held = boundsDelegate_.lock()) {
        auto* delegate = dynamic_cast<BoundsDelegate*>(held.get());
        if (delegate != nullptr && delegate->drawsWithStageColor()) delegate->appearanceChanged();
    }
}

void WorldTransformComponent::userDataChanged(ComponentUserData* value) {
    if (dynamic_cast<BoundsDelegate*>(value) != nullptr) {
        boundsDelegate_ = userData();
    } else {
        boundsDelegate_.reset();
    }
}

void WorldTransformComponent::onRemoved() {
    WorldTransformComponentBase::onRemoved();
    boundsDelegate_.reset();
}

void WorldTransformComponent::opacityChanged(double /*from*/, double /*to*/) {
    markTransformDirtyFromOpacity();
}

// ---- TransformComponent ----

void TransformComponent::markTransformDirty() {
    if (!addDirt(ComponentDirt::transform)) return;
    markWorldTransformDirty();
}

void TransformComponent::update(int64_t dirt) {
    if ((dirt & ComponentDirt::transform) != 0) updateTransform();
    if ((dirt & ComponentDirt::worldTransform) != 0) updateWorldTransform();
}

void TransformComponent::updateTransform() {
    if (rotation() != 0) {
        native::Mat2D::fromRotation(transform_, rotation());
    } else {
        transform_ = native::Mat2D();
    }
    transform_[4] = static_cast<float>(positionX());
    transform_[5] = static_cast<float>(positionY());
    native::Mat2D::scaleByValues(transform_, scaleX(), scaleY());
}

void TransformComponent::updateWorldTransform(bool notify) {
    renderOpacity_ = opacity();
    if (const auto* transformParent = dynamic_cast<const TransformComponent*>(parent())) {
        renderOpacity_ *= transformParent->renderOpacity_;
    }
    composeWorldTransform();
    updateConstraints();
    if (notify) notifyChangeWorldTransform();
}

void TransformComponent::updateConstraints() {
    if (constraints_.empty()) return;
    // A copy: a constraint may change the children while it runs.
    for (const auto& constraint : constraints()) {
        if (constraint->isFlagged(ComponentFlags::editorHidden)) continue;
        if (auto* constrainer = dynamic_cast<Constrainer*>(constraint.get())) {
            constrainer->constrain(*this);
        }
    }
}

void TransformComponent::composeWorldTransform() {
    if (const auto* transformParent = dynamic_cast<const TransformComponent*>(parent())) {
        native::Mat2D::multiply(worldTransform_, transformParent->worldTransform_, transform_);
    } else {
        worldTransform_ = transform_;
    }
}

std::vector<TransformComponent*> TransformComponent::contributingChain() {
    std::vector<TransformComponent*> chain;
    walkAncestors([&](Component& ancestor) {
        auto* transform = dynamic_cast<TransformComponent*>(&ancestor);
        if (transform == nullptr) return false;
        if (transform != this && !transform->contributesTransform()) return false;
        chain.push_back(transform);
        return true;
    });
    std::reverse(chain.begin(), chain.end());
    return chain;
}

native::Mat2D TransformComponent::computeWorldTransform(bool guaranteeInvertible) {
    native::Mat2D world;
    for (TransformComponent* member : contributingChain()) {
        native::Mat2D local;
        if (member->rotation() != 0) native::Mat2D::fromRotation(local, member->rotation());
        local[4] = static_cast<float>(member->positionX() + member->layoutOffsetX());
        local[5] = static_cast<float>(member->positionY() + member->layoutOffsetY());
        double sx = member->scaleX();
        double sy = member->scaleY();
        if (guaranteeInvertible) {
            if (sx == 0) sx = 0.01;
            if (sy == 0) sy = 0.01;
        }
        native::Mat2D::scaleByValues(local, sx, sy);
        native::Mat2D product;
        native::Mat2D::multiply(product, world, local);
        world = product;
    }
    return world;
}

void TransformComponent::calculateWorldTransform() {
    for (TransformComponent* member : contributingChain()) {
        member->updateTransform();
        member->updateWorldTransform();
    }
}

void TransformComponent::compensate(const native::Mat2D* world) {
    const native::Mat2D target = world != nullptr ? *world : worldTransform_;
    native::Mat2D parentWorld;
    auto* transformParent = dynamic_cast<TransformComponent*>(parent());
    if (transformParent != nullptr && transformParent->contributesTransform()) {
        if (world != nullptr) {
            parentWorld = transformParent->worldTransform_;
        } else if (transformParent->isConstrained()) {
            // Properties alone miss what the constraints do to the parent.
            transformParent->calculateWorldTransform();
            parentWorld = transformParent->worldTransform_;
        } else {
            parentWorld = transformParent->computeWorldTransform();
        }
    }
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, parentWorld)) return;
    native::Mat2D local;
    native::Mat2D::multiply(local, inverse, target);
    native::TransformComponents parts;
    native::Mat2D::decompose(local, parts);
    setScaleX(parts.scaleX());
    setScaleY(parts.scaleY());
    setRotation(parts.rotation());
    compensatePosition(parts.x(), parts.y());
}

native::Mat2D TransformComponent::localTransformForWorld(
    const native::Mat2D& world, const native::Mat2D& inverseParentWorld) const {
    native::Mat2D local;
    native::Mat2D::multiply(local, inverseParentWorld, world);
    return local;
}

void TransformComponent::buildDependencies() {
    if (auto* container = parent()) container->addDependent(*this);
}

void TransformComponent::rotationChanged(double, double) { markTransformDirty(); }
void TransformComponent::scaleXChanged(double, double) { markTransformDirty(); }
void TransformComponent::scaleYChanged(double, double) { markTransformDirty(); }
void TransformComponent::stageColorChanged(int64_t, int64_t) { markAppearanceChanged(); }

void TransformComponent::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    Component::parentChanged(from, to);
    markWorldTransformDirty();
    if (dynamic_cast<TransformComponent*>(from) != nullptr) recomputeParentExpandableBounds(from);
    if (dynamic_cast<TransformComponent*>(to) != nullptr) recomputeParentExpandableBounds(to);
}

void TransformComponent::collapseChanged() {
    for (const auto& constraint : targetedBy().members()) {
        constraint->addDirt(ComponentDirt::worldTransform);
    }
}

void TransformComponent::recomputeParentExpandableBounds(Component* start) {
    if (start == nullptr) return;
    start->walkAncestors(
        [](Component& ancestor) {
            if (ancestor.isExpandable()) {
                if (auto* transform = dynamic_cast<WorldTransformComponent*>(&ancestor)) {
                    transform->markBoundsChanged();
                }
            }
            return true;
        },
        maxExpandableWalk);
}

// ---- Children kept by kind ----

std::vector<std::shared_ptr<Component>> TransformComponent::constraints() const {
    std::vector<std::shared_ptr<Component>> live;
    live.reserve(constraints_.size());
    for (const auto& entry : constraints_) {
        if (auto constraint = entry.lock()) live.push_back(std::move(constraint));
    }
    return live;
}

bool TransformComponent::isConstrained() const {
    bool constrained = false;
    walkAncestors([&](const Component& ancestor) {
        const auto* transform = dynamic_cast<const TransformComponent*>(&ancestor);
        constrained = transform != nullptr && !transform->constraints().empty();
        return !constrained;
    });
    return constrained;
}

void TransformComponent::childAdded(Component& child) {
    TransformComponentBase::childAdded(child);
    switch (child.coreType()) {
        case drawRulesTypeKey:
            drawRules_ = weakComponentOf(child);
            if (auto* board = artboard()) board->markNaturalDrawOrderDirty();
            drawRulesNotifier_.notify();
            break;
        case clippingShapeTypeKey:
            clippingShapes_.add(child);
            addDirt(ComponentDirt::clip, true);
            clippingShapesNotifier_.notify();
            break;
        case layerMaskTypeKey:
            layerMasks_.add(child);
            if (auto* board = artboard()) board->markDrawOrderDirty();
            addDirt(ComponentDirt::paint, true);
            layerMasksNotifier_.notify();
            break;
        default:
            break;
    }
    if (isConstraintChild(child)) constraints_.push_back(weakComponentOf(child));
}

void TransformComponent::childRemoved(Component& child) {
    TransformComponentBase::childRemoved(child);
    if (child.coreType() == drawRulesTypeKey && drawRules_.lock().get() == &child) {
        drawRules_.reset();
        if (auto* board = artboard()) board->markNaturalDrawOrderDirty();
        drawRulesNotifier_.notify();
    } else if (child.coreType() == clippingShapeTypeKey && clippingShapes_.remove(&child)) {
        addDirt(ComponentDirt::clip, true);
        clippingShapesNotifier_.notify();
    } else if (child.coreType() == layerMaskTypeKey && layerMasks_.remove(&child)) {
        if (auto* board = artboard()) board->markDrawOrderDirty();
        addDirt(ComponentDirt::paint, true);
        layerMasksNotifier_.notify();
    }
    if (isConstraintChild(child)) {
        std::erase_if(constraints_, [&](const std::weak_ptr<Component>& entry) {
            auto locked = entry.lock();
            return !locked || locked.get() == &child;
        });
        // Re-sorted once in the next dirt pass, however many leave meanwhile.
        if (auto* file = document()) {
            file->dirty(constraintListUpdate());
        } else {
            updateConstraintList();
        }
    }
}

const std::shared_ptr<const std::function<void()>>& TransformComponent::constraintListUpdate() {
    if (!constraintListUpdate_) {
        constraintListUpdate_ = std::make_shared<const std::function<void()>>(
            [self = std::weak_ptr<Component>(weakComponentOf(*this))] {
                if (auto held = self.lock()) {
                    static_cast<TransformComponent*>(held.get())->updateConstraintList();
                }
            });
    }
    return constraintListUpdate_;
}

void TransformComponent::sortChildren() {
    TransformComponentBase::sortChildren();
    updateConstraintList();
}

void TransformComponent::updateConstraintList() {
    std::erase_if(constraints_, [](const std::weak_ptr<Component>& entry) { return entry.expired(); });
    std::stable_sort(constraints_.begin(), constraints_.end(),
                     [](const std::weak_ptr<Component>& a, const std::weak_ptr<Component>& b) {
                         return a.lock()->childOrder() < b.lock()->childOrder();
                     });
    constraintsNotifier_.notify();
    if (!constraints_.empty()) markRebuildDependencies();
}

void TransformComponent::pasteAt(Component& target, bool /*below*/) {
    ContainerComponent* container = target.parent();
    if (container == nullptr) container = target.artboard();
    if (dynamic_cast<TransformComponent*>(container) != nullptr) pasteBeside(target, false);
}

// ---- Node ----

Node& Node::unknown() {
    // Never added to a document: a plain object that only answers defaults.
    class UnknownNode final : public Node {};
    static const std::shared_ptr<Node> placeholder = std::make_shared<UnknownNode>();
    return *placeholder;
}

void Node::setTranslation(const native::Vec2D& translation) {
    setX(translation.x);
    setY(translation.y);
}

NodeStyle Node::nodeStyle() const {
    const int64_t value = styleValue();
    if (value < 0 || value > static_cast<int64_t>(NodeStyle::triangleSmall)) return NodeStyle::group;
    return static_cast<NodeStyle>(value);
}

Component* Node::focusData() const {
    for (Component* child : children()) {
        if (child->coreType() == focusDataTypeKey) return child;
    }
    return nullptr;
}

void Node::styleValueChanged(int64_t, int64_t) { markBoundsChanged(); }

void Node::compensatePosition(double x, double y) {
    setX(x);
    setY(y);
}

void Node::updateWorldTransform(bool notify) {
    localTransformStale_ = true;
    TransformComponent::updateWorldTransform(notify);
}

const native::Mat2D& Node::localTransform() const {
    if (!localTransformStale_) return localTransform_;
    localTransformStale_ = false;
    localTransform_ = native::Mat2D();
    if (const auto* transformParent = dynamic_cast<const TransformComponent*>(parent())) {
        native::Mat2D inverse;
        if (native::Mat2D::invert(inverse, transformParent->worldTransform())) {
            native::Mat2D::multiply(localTransform_, inverse, worldTransform());
        }
    }
    return localTransform_;
}

double Node::computedLocalXCore() const { return localTransform()[4]; }
double Node::computedLocalYCore() const { return localTransform()[5]; }

void Node::xChanged(double, double) { markTransformDirty(); }
void Node::yChanged(double, double) { markTransformDirty(); }

// ---- Group and slice rules ----

bool NodeExtension::isEligibleGroupChild(const Component& component) {
    switch (component.coreType()) {
        case 1:     // Artboard
        case 5:     // StraightVertex
        case 6:     // CubicDetachedVertex
        case 34:    // CubicAsymmetricVertex
        case 35:    // CubicMirroredVertex
        case 40:    // Bone
        case 108:   // MeshVertex
        case 109:   // Mesh
        case 111:   // ContourMeshVertex
        case 135:   // TextValueRun
        case 140:   // RulerGuide
        case 452:   // NestedArtboardLayout
        case 493:   // NSlicer
        case 494:   // AxisY
        case 495:   // AxisX
        case 637:   // ScriptedLayout
        case 1040:  // Guide
        case 1041:  // GuideComponentInstance
        case 1087:  // BrushSpine
            return false;
        default:
            return true;
    }
}

bool NodeExtension::isEligibleNSliceChild(const Component& component) {
    if (!isEligibleGroupChild(component)) return false;
    const auto type = component.coreType();
    if (type == 559 || type == 409) return false;  // ArtboardComponentList, LayoutComponent
    const auto* node = dynamic_cast<const Node*>(&component);
    return node == nullptr || !node->takesPartInLayout();
}

}  // namespace kavo::model
