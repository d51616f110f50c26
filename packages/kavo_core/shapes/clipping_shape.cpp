#include "kavo_core/shapes/clipping_shape.hpp"

#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {
constexpr int64_t clipUpdateDirt = ComponentDirt::path | ComponentDirt::worldTransform | ComponentDirt::nSlicer;
}  // namespace

ClippingShape::ClippingShape() {
    if (native::Factory* factory = pathRenderFactory()) renderPath_ = factory->makePath(true);
}

ClippingShape::~ClippingShape() = default;

Node& ClippingShape::source() const {
    auto* node = dynamic_cast<Node*>(source_.lock().get());
    return node != nullptr ? *node : Node::unknown();
}

void ClippingShape::setSource(Node& node) {
    if (&node == &source()) return;
    if (auto old = source_.lock(); old && onSourceRemoved_) old->cancelWhenRemoved(onSourceRemoved_);
    onSourceRemoved_.reset();
    source_.reset();
    if (&node != &Node::unknown()) {
        source_ = node.weak_from_this();
        std::weak_ptr<Component> self = std::static_pointer_cast<Component>(shared_from_this());
        // Nothing left to clip by: the clip goes with its source.
        onSourceRemoved_ = core::makeRemovedCallback([self] {
            auto clip = self.lock();
            if (clip && clip->document() != nullptr && !clip->isApplyingJournalEntry()) clip->remove();
        });
        node.whenRemoved(onSourceRemoved_);
    }
    setSourceId(&node != &Node::unknown() ? node.id() : core::Id::zero);
    if (renderPath_) renderPath_->reset();
    markRebuildDependencies();
}

void ClippingShape::followSource(const core::Id& id) {
    std::shared_ptr<Node> node = nullableContext() != nullptr ? context().resolve<Node>(id) : nullptr;
    setSource(node ? *node : Node::unknown());
}

native::PathFillType ClippingShape::fillType() const {
    switch (fillRule()) {
        case 1: return native::PathFillType::evenOdd;
        case 2: return native::PathFillType::clockWise;
        default: return native::PathFillType::nonZero;
    }
}

std::vector<Shape*> ClippingShape::shapes() const {
    std::vector<Shape*> live;
    for (const auto& weak : shapes_) {
        if (auto shape = weak.lock()) live.push_back(static_cast<Shape*>(shape.get()));
    }
    return live;
}

void ClippingShape::onAddedDirty() {
    ClippingShapeBase::onAddedDirty();
    followSource(sourceId());
}

bool ClippingShape::validate() { return &source() != &Node::unknown() && ClippingShapeBase::validate(); }

void ClippingShape::sourceIdChanged(const core::Id&, const core::Id& to) {
    if (&source() != &Node::unknown() && source().id() == to) return;
    followSource(to);
}

void ClippingShape::fillRuleChanged(int64_t, int64_t) {
    if (ContainerComponent* owner = parent()) owner->addDirt(ComponentDirt::clip, true);
    addDirt(ComponentDirt::path);
}

void ClippingShape::isVisibleChanged(bool, bool) {
    if (&source() != &Node::unknown()) source().addDirt(ComponentDirt::paint);
}

void ClippingShape::buildDependencies() {
    ClippingShapeBase::buildDependencies();
    shapes_.clear();
    if (&source() != &Node::unknown()) {
        source().forAll([this](Component& component) {
            auto* shape = dynamic_cast<Shape*>(&component);
            if (shape == nullptr) return true;
            shapes_.push_back(shape->weak_from_this());
            // The shape stands for its composer.
            shape->addDependent(*this);
            for (ShapePaint* paint : shape->shapePaints()) {
                if (!paint->isStroke()) paint->addDependent(*this);
            }
            return true;
        });
    }
    addDirt(ComponentDirt::path);
}

void ClippingShape::addShapeFills(Shape& shape) {
    bool added = false;
    bool missing = false;
    const native::Mat2D& world = shape.worldTransform();
    for (ShapePaint* paint : shape.shapePaints()) {
        if (paint->isStroke()) continue;
        native::RenderPath* path = shape.composer().renderPath(paint->wantedPath());
        if (path == nullptr) {
            missing = true;
            continue;
        }
        // Null means the effects left the path as it was.
        native::RenderPath* effect = paint->resolveEffectPath(*path);
        renderPath_->addPath(effect != nullptr ? *effect : *path, world);
        added = true;
    }
    if (added && !missing) return;
    for (Path* path : shape.paths()) {
        if ((path->pathFlags() & PathFlags::hidden) != 0 || path->isHiddenForComposer() || path->isCollapsed()) {
            continue;
        }
        path->commands().addTo(*renderPath_, path->pathTransform());
    }
}

void ClippingShape::update(int64_t dirt) {
    if ((dirt & clipUpdateDirt) == 0 || !renderPath_) return;
    renderPath_->reset();
    renderPath_->setFillType(fillType());
    for (Shape* shape : shapes()) addShapeFills(*shape);
}

void ClippingShape::onRemoved() {
    if (auto old = source_.lock(); old && onSourceRemoved_) old->cancelWhenRemoved(onSourceRemoved_);
    onSourceRemoved_.reset();
    ClippingShapeBase::onRemoved();
    shapes_.clear();
}

const std::string& ClippingShape::name() const {
    const Node& node = source();
    // Without a source it keeps its own, so nothing borrowed is written.
    if (&node == &Node::unknown()) return ClippingShapeBase::name();
    if (!node.name().empty()) return node.name();
    shownName_ = node.defaultName();
    return shownName_;
}

void ClippingShape::setName(std::string value) {
    if (&source() != &Node::unknown()) {
        source().setName(std::move(value));
    } else {
        ClippingShapeBase::setName(std::move(value));
    }
}

Component& ClippingShape::eventDelegateFor(core::PropertyKey propertyKey) {
    if (propertyKey == namePropertyKey && &source() != &Node::unknown()) return source();
    return *this;
}

}  // namespace kavo::model
