#include "kavo_core/layout/layout_component.hpp"

#include <algorithm>
#include <cmath>

#include "core/store/scope_exit.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/solo.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/layout/grid_sync.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "kavo_native/ffi/symbol_source.hpp"
#include "kavo_native/layout/layout_bindings.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

namespace {

constexpr core::TypeKey kLayoutGroupTypeKey = 2;

bool layoutIsArtboard(const Component& component) {
    return component.coreType() == ArtboardBase::typeKey;
}

// max(0, v) that keeps NaN and turns -0 into 0.
double layoutNonNegativeLength(double value) { return std::isnan(value) ? value : std::max(0.0, value) + 0.0; }

}  // namespace

// ---- LayoutNodeProvider ----

void LayoutNodeProvider::addLayoutStyleApplier(LayoutStyleApplier& applier) {
    if (hasLayoutStyleApplier(applier)) return;
    std::weak_ptr<core::Core> owner;
    if (auto* object = dynamic_cast<core::Core*>(&applier)) owner = object->weak_from_this();
    appliers_.push_back({&applier, std::move(owner)});
}

void LayoutNodeProvider::removeLayoutStyleApplier(LayoutStyleApplier& applier) {
    std::erase_if(appliers_, [&](const Entry& entry) { return entry.applier == &applier; });
}

bool LayoutNodeProvider::hasLayoutStyleApplier(const LayoutStyleApplier& applier) const {
    return std::ranges::any_of(appliers_,
                               [&](const Entry& entry) { return entry.applier == &applier; });
}

std::vector<LayoutStyleApplier*> LayoutNodeProvider::layoutStyleAppliers() const {
    std::vector<LayoutStyleApplier*> live;
    live.reserve(appliers_.size());
    for (const auto& entry : appliers_) {
        if (!entry.owner.expired()) live.push_back(entry.applier);
    }
    return live;
}

void LayoutNodeProvider::addLayoutConstraint(core::Core& constraint) {
    const bool present = std::ranges::any_of(layoutConstraints_, [&](const auto& entry) {
        return entry.lock().get() == &constraint;
    });
    if (!present) layoutConstraints_.push_back(constraint.weak_from_this());
}

void LayoutNodeProvider::removeLayoutConstraint(const core::Core& constraint) {
    std::erase_if(layoutConstraints_, [&](const auto& entry) {
        auto live = entry.lock();
        return live == nullptr || live.get() == &constraint;
    });
}

std::vector<LayoutChildConstraint*> LayoutNodeProvider::layoutConstraints() const {
    std::vector<LayoutChildConstraint*> live;
    for (const auto& entry : layoutConstraints_) {
        if (auto* constraint = dynamic_cast<LayoutChildConstraint*>(entry.lock().get())) {
            live.push_back(constraint);
        }
    }
    return live;
}

LayoutNodeProvider* layoutProviderForComponent(Component* component) {
    return dynamic_cast<LayoutNodeProvider*>(component);
}

void applyLayoutStyles(const std::vector<LayoutStyleApplier*>& appliers,
                       native::LayoutStyleFFI& style, const LayoutSyncContext& context) {
    for (auto* applier : appliers) applier->applyBaseStyle(style);
    for (auto* applier : appliers) applier->applyContainerStyle(style, context);
    for (auto* applier : appliers) applier->applyItemStyle(style, context);
    for (auto* applier : appliers) applier->applyPlacementStyle(style, context);
}

LayoutComponent* layoutParentOf(const Component& component) {
    for (Component* up = component.parent(); up != nullptr; up = up->parent()) {
        if (auto* layout = dynamic_cast<LayoutComponent*>(up)) return layout;
    }
    return component.artboard();
}

// ---- LayoutComponent ----

LayoutComponent::LayoutComponent() {
    // Without the native library there is no engine: the component still
    // works as a document object and simply never lays out.
    try {
        layoutStyle_ = native::makeLayoutStyle();
        layoutNode_ = native::makeLayoutNode();
    } catch (const native::NativeSymbolError&) {
        layoutStyle_.reset();
        layoutNode_.reset();
    }
}

LayoutComponent::~LayoutComponent() = default;

LayoutComponentStyle* LayoutComponent::style() const {
    return dynamic_cast<LayoutComponentStyle*>(style_.lock().get());
}

void LayoutComponent::setStyle(LayoutComponentStyle* style) {
    LayoutComponentStyle* old = this->style();
    if (old != nullptr && old != style) removeLayoutStyleApplier(*old);
    style_ = style != nullptr ? style->weak_from_this() : std::weak_ptr<core::Core>();
    if (old != style) styleSubscriptions_.clear();
    const core::Id id = style != nullptr ? style->id() : core::Id();
    if (styleId() != id) setStyleId(id);
    if (style == nullptr) return;
    if (style->parent() != this) appendChild(*style);
    addLayoutStyleApplier(*this);
    addLayoutStyleApplier(*style);
    if (styleSubscriptions_.empty()) listenToStyle(*style);
}

void LayoutComponent::listenToStyle(LayoutComponentStyle& style) {
    auto& subs = styleSubscriptions_;
    subs.push_back(style.layoutNodeNotifier().listen([this] {
        markLayoutNodeDirty();
        markBoundsChanged();
    }));
    subs.push_back(style.cornerRadiusNotifier().listen([this] {
        addDirt(ComponentDirt::path);
        markWorldTransformDirty();
        markLayoutStyleDirty();
    }));
    subs.push_back(style.positionTypeNotifier().listen([this] {
        markLayoutStyleDirty();
        markLayoutNodeDirty(true);
    }));
    subs.push_back(style.scaleTypeNotifier().listen([this] {
        if (auto* bound = this->style()) {
            bound->setIntrinsicallySizedValue(bound->widthScaleType() == ScaleType::hug ||
                                              bound->heightScaleType() == ScaleType::hug);
        }
        markLayoutNodeDirty();
    }));
    subs.push_back(style.layoutTypeNotifier().listen([this] {
        markLayoutNodeDirty();
        resyncChildProviderStyles();
    }));
    subs.push_back(style.flexDirectionNotifier().listen([this] {
        markLayoutNodeDirty();
        resyncChildProviderStyles();
    }));
    subs.push_back(style.directionNotifier().listen([this] {
        markLayoutStyleDirty();
        markLayoutNodeDirty(true);
    }));
    subs.push_back(style.layoutStyleNotifier().listen([this] { markLayoutStyleDirty(); }));
    subs.push_back(style.displayNotifier().listen([this] {
        propagateCollapseToChildren(isLayoutCollapsed());
        markLayoutNodeDirty();
    }));
}

void LayoutComponent::resyncChildProviderStyles() {
    forEachLayoutProvider([](Component&, LayoutNodeProvider& provider) {
        provider.syncStyle();
        provider.markLayoutNodeDirty();
    });
}

void LayoutComponent::markLayoutStyleDirty() {
    addDirt(ComponentDirt::layoutStyle);
    if (layoutIsArtboard(*this)) return;
    if (Artboard* board = artboard()) board->markLayoutStyleDirty();
}

void LayoutComponent::markLayoutNodeDirty(bool shouldForceUpdateLayoutBounds) {
    if (shouldForceUpdateLayoutBounds) shouldForceUpdateLayoutBounds_ = true;
    if (layoutNode_) layoutNode_->markDirty();
    Artboard* board = layoutIsArtboard(*this) ? static_cast<Artboard*>(this) : artboard();
    if (board != nullptr) board->markLayoutDirty(*this);
}

void LayoutComponent::setForcedWidth(std::optional<double> value) {
    if (forcedWidth_ == value) return;
    forcedWidth_ = value;
    markLayoutStyleDirty();
    markLayoutNodeDirty();
}

void LayoutComponent::setForcedHeight(std::optional<double> value) {
    if (forcedHeight_ == value) return;
    forcedHeight_ = value;
    markLayoutStyleDirty();
    markLayoutNodeDirty();
}

void LayoutComponent::layoutValueChanged() {
    markLayoutNodeDirty();
}

std::vector<native::LayoutNode*> LayoutComponent::layoutNodes() {
    if (!layoutNode_) return {};
    return {layoutNode_.get()};
}

LayoutComponent* LayoutComponent::layoutParent() const {
    for (Component* up = parent(); up != nullptr; up = up->parent()) {
        if (auto* layout = dynamic_cast<LayoutComponent*>(up)) return layout;
    }
    return nullptr;
}

void LayoutComponent::forEachLayoutProvider(
    const std::function<void(Component&, LayoutNodeProvider&)>& callback) {
    // An explicit stack: groups and solos nest without bound.
    std::vector<std::vector<Component*>> pending;
    pending.emplace_back(children().values().begin(), children().values().end());
    std::reverse(pending.back().begin(), pending.back().end());
    while (!pending.empty()) {
        if (pending.back().empty()) {
            pending.pop_back();
            continue;
        }
        Component* child = pending.back().back();
        pending.back().pop_back();
        if (auto* provider = layoutProviderForComponent(child)) {
            callback(*child, *provider);
            continue;
        }
        std::vector<Component*> inner;
        if (child->coreType() == kLayoutGroupTypeKey) {
            const auto& values = static_cast<ContainerComponent*>(child)->children().values();
            inner.assign(values.rbegin(), values.rend());
        } else if (auto* solo = dynamic_cast<Solo*>(child)) {
            if (Component* active = solo->activeComponent()) inner.push_back(active);
        }
        if (!inner.empty()) pending.push_back(std::move(inner));
    }
}

void LayoutComponent::syncLayoutChildren() {
    if (layoutNode_) {
        layoutNode_->clearChildren();
        int index = 0;
        forEachLayoutProvider([&](Component&, LayoutNodeProvider& provider) {
            for (native::LayoutNode* node : provider.layoutNodes()) {
                layoutNode_->insertChild(*node, index++);
            }
        });
    }
    markLayoutNodeDirty(true);
}

bool LayoutComponent::isLeaf() {
    bool leaf = true;
    forEachLayoutProvider([&](Component&, LayoutNodeProvider& provider) {
        if (!provider.layoutNodes().empty()) leaf = false;
    });
    return leaf;
}

LayoutSyncContext LayoutComponent::syncContext() const {
    LayoutSyncContext context;
    const LayoutComponent* parentLayout = layoutParent();
    const LayoutComponentStyle* parentStyle = parentLayout ? parentLayout->style() : nullptr;
    context.hasLayoutParent = parentLayout != nullptr;
    if (parentStyle != nullptr) {
        context.parentIsGridLike = parentStyle->isGrid();
        context.parentIsStack = parentStyle->isStack();
        context.parentJustifyItems = parentStyle->justifyItemsValue();
    }
    if (const auto* own = style()) {
        context.widthIsHug = own->widthScaleType() == ScaleType::hug;
        context.widthIsFill = own->widthScaleType() == ScaleType::fill;
    }
    context.isLtr = actualDirection() != native::LayoutDirection::rtl;
    return context;
}

void LayoutComponent::syncStyle() {
    LayoutComponentStyle* own = style();
    if (own == nullptr || !layoutNode_ || !layoutStyle_) return;
    if (own->intrinsicallySizedValue() && isLeaf()) {
        std::weak_ptr<core::Core> weakSelf = weak_from_this();
        layoutNode_->setMeasureFunction(
            [weakSelf](native::LayoutNode&, double width, native::LayoutMeasureMode widthMode,
                       double height,
                       native::LayoutMeasureMode heightMode) -> std::optional<native::LayoutSize> {
                auto self = std::dynamic_pointer_cast<LayoutComponent>(weakSelf.lock());
                if (!self) return std::nullopt;
                return self->measure(width, widthMode, height, heightMode);
            });
    } else {
        layoutNode_->setMeasureFunction(nullptr);
    }
    applyLayoutStyles(layoutStyleAppliers(), *layoutStyle_, syncContext());
    layoutNode_->setStyle(*layoutStyle_);
}

void LayoutComponent::applyBaseStyle(native::LayoutStyleFFI& native) {
    const LayoutComponentStyle* own = style();
    if (own == nullptr) return;
    const bool artboardSelf = layoutIsArtboard(*this);
    const bool intrinsicLeaf = own->intrinsicallySizedValue() && isLeaf() &&
                               own->widthScaleType() == ScaleType::fixed &&
                               own->heightScaleType() == ScaleType::fixed;
    const auto unitFor = [&](native::LayoutUnit stored, ScaleType scale) {
        if (own->isAbsolute() && scale != ScaleType::hug) return stored;
        if (scale != ScaleType::fixed) return native::LayoutUnit::auto_;
        if (stored == native::LayoutUnit::auto_) {
            return intrinsicLeaf ? native::LayoutUnit::auto_ : native::LayoutUnit::point;
        }
        return stored;
    };
    const auto valueFor = [&](std::optional<double> forced, double length, native::LayoutUnit unit,
                              ScaleType scale) -> native::LayoutValue {
        if (forced) return native::LayoutValue::points(layoutNonNegativeLength(*forced));
        if (artboardSelf && (scale == ScaleType::fill || unit == native::LayoutUnit::percent)) {
            return native::LayoutValue::points(layoutNonNegativeLength(length));
        }
        if (unit == native::LayoutUnit::auto_) return native::LayoutValue::autoValue();
        return {layoutNonNegativeLength(length), unit};
    };
    const ScaleType widthScale = own->widthScaleType();
    const ScaleType heightScale = own->heightScaleType();
    native.setDimension(native::LayoutDimension::width,
                        valueFor(forcedWidth_, width(), unitFor(own->widthUnits(), widthScale),
                                 widthScale));
    native.setDimension(native::LayoutDimension::height,
                        valueFor(forcedHeight_, height(), unitFor(own->heightUnits(), heightScale),
                                 heightScale));

    if (parentIsGridLike()) {
        native.flexGrow(0);
        native.flexShrink(0);
        native.alignSelf(heightScale == ScaleType::fill ? native::LayoutAlign::stretch
                                                        : native::LayoutAlign::auto_);
        return;
    }
    const bool parentRow = parentMainAxisIsRow();
    const auto sizeAlong = [&](ScaleType scale, double fraction, bool main) {
        if (scale == ScaleType::fill) {
            if (main) {
                native.flexGrow(fraction);
                native.flexShrink(fraction);
                native.flexBasis({own->flexBasis(), own->flexBasisUnits()});
            } else {
                native.alignSelf(native::LayoutAlign::stretch);
            }
            return;
        }
        if (main) {
            native.flexGrow(0);
            native.flexShrink(0);
            native.flexBasis({own->flexBasis(), native::LayoutUnit::auto_});
        } else {
            native.alignSelf(native::LayoutAlign::auto_);
        }
    };
    sizeAlong(widthScale, fractionalWidth(), parentRow);
    sizeAlong(heightScale, fractionalHeight(), !parentRow);
}

void LayoutComponent::applyContainerStyle(native::LayoutStyleFFI& native,
                                          const LayoutSyncContext& /*context*/) {
    const LayoutComponentStyle* own = style();
    if (own == nullptr || own->isStack()) return;
    syncGridContainerStyle(native, *this, own->justifyItemsValue());
}

native::LayoutSize LayoutComponent::measure(double width, native::LayoutMeasureMode widthMode,
                                            double height, native::LayoutMeasureMode heightMode) {
    bool hugW = false, hugH = false;
    if (const auto* own = style(); own != nullptr && own->hugUnbounded()) {
        hugW = own->widthScaleType() == ScaleType::hug;
        hugH = own->heightScaleType() == ScaleType::hug;
        if (!hugW && !hugH) hugW = hugH = own->intrinsicallySizedValue();
    }
    if (hugW && widthMode == native::LayoutMeasureMode::atMost) {
        widthMode = native::LayoutMeasureMode::undefined;
    }
    if (hugH && heightMode == native::LayoutMeasureMode::atMost) {
        heightMode = native::LayoutMeasureMode::undefined;
    }
    native::LayoutSize size;
    const auto grow = [](double current, double measured) {
        return std::isnan(measured) || std::isnan(current) ? NAN : std::max(current, measured);
    };
    forEachChild([&](Component& child) {
        auto* sizeable = dynamic_cast<IntrinsicallySizeable*>(&child);
        if (sizeable == nullptr) return true;
        const native::LayoutSize measured =
            sizeable->measureLayout(width, widthMode, height, heightMode);
        size.width = grow(size.width, measured.width);
        size.height = grow(size.height, measured.height);
        return false;
    });
    return size;
}

void LayoutComponent::updateLayoutBounds(bool animate) {
    if (!layoutNode_) return;
    const bool error = layoutNode_->hasError();
    // The engine reports a node updated when its own box changed: a parent
    // whose box stayed may still have moved its children, so they are always
    // asked.
    const bool updated = layoutNode_->checkAndResetUpdated();
    forEachLayoutProvider(
        [animate](Component&, LayoutNodeProvider& provider) { provider.updateLayoutBounds(animate); });
    if (!updated && !shouldForceUpdateLayoutBounds_) return;
    if (error != hasLayoutError_) {
        hasLayoutError_ = error;
        layoutErrorStateChanged_.notify();
    }
    const native::Layout box = layoutNode_->layout();
    const bool same = box.left == layout_.left && box.top == layout_.top &&
                      box.width == layout_.width && box.height == layout_.height;
    if (same && !shouldForceUpdateLayoutBounds_) return;
    layout_ = box;
    markWorldTransformDirty();
    shouldForceUpdateLayoutBounds_ = false;
}

// ---- Queries ----

native::AABB LayoutComponent::layoutBounds() const {
    return native::AABB(layout_.left, layout_.top, layout_.left + layout_.width,
                        layout_.top + layout_.height);
}

native::LayoutPadding LayoutComponent::padding() const {
    return layoutNode_ ? layoutNode_->layoutPadding() : native::LayoutPadding{};
}

double LayoutComponent::innerWidth() const {
    const auto inset = padding();
    return layout_.width - inset.left - inset.right;
}

double LayoutComponent::innerHeight() const {
    const auto inset = padding();
    return layout_.height - inset.top - inset.bottom;
}

double LayoutComponent::gapHorizontal() const {
    const auto* own = style();
    if (own == nullptr) return 0;
    return own->gapHorizontalUnits() == native::LayoutUnit::percent
               ? own->LayoutComponentStyleBase::gapHorizontal() / 100 * layout_.width
               : own->LayoutComponentStyleBase::gapHorizontal();
}

double LayoutComponent::gapVertical() const {
    const auto* own = style();
    if (own == nullptr) return 0;
    return own->gapVerticalUnits() == native::LayoutUnit::percent
               ? own->LayoutComponentStyleBase::gapVertical() / 100 * layout_.height
               : own->LayoutComponentStyleBase::gapVertical();
}

std::pair<LayoutCrossAlign, LayoutMainDistribute> LayoutComponent::childAlignment() const {
    const auto* own = style();
    if (own == nullptr) return {LayoutCrossAlign::start, LayoutMainDistribute::start};
    return containerAlignment(own->alignmentType(), own->mainAxisIsRow());
}

bool LayoutComponent::mainAxisIsRow() const {
    const auto* own = style();
    return own != nullptr && own->mainAxisIsRow();
}

bool LayoutComponent::mainAxisIsColumn() const {
    const auto* own = style();
    return own != nullptr && !own->mainAxisIsRow();
}

bool LayoutComponent::mainAxisIsReverse() const {
    const auto* own = style();
    if (own == nullptr) return false;
    const auto direction = own->flexDirection();
    return direction == native::LayoutFlexDirection::rowReverse ||
           direction == native::LayoutFlexDirection::columnReverse;
}

bool LayoutComponent::parentMainAxisIsRow() const {
    const auto* parentLayout = layoutParent();
    return parentLayout != nullptr && parentLayout->mainAxisIsRow();
}

bool LayoutComponent::parentIsGridLike() const {
    const auto* parentLayout = layoutParent();
    const auto* parentStyle = parentLayout != nullptr ? parentLayout->style() : nullptr;
    return parentStyle != nullptr && parentStyle->isGrid();
}

bool LayoutComponent::isGridContainer() const {
    const auto* own = style();
    return own != nullptr && own->layoutType() == LayoutType::grid;
}

bool LayoutComponent::hugsLines() const {
    const auto* own = style();
    if (own == nullptr) return false;
    return (own->mainAxisIsRow() ? own->widthScaleType() : own->heightScaleType()) == ScaleType::hug;
}

bool LayoutComponent::wrapsLines() const {
    const auto* own = style();
    if (own == nullptr || own->layoutType() != LayoutType::flex ||
        own->flexWrap() != native::LayoutWrap::wrap) {
        return false;
    }
    const auto direction = own->flexDirection();
    if (direction != native::LayoutFlexDirection::row &&
        direction != native::LayoutFlexDirection::column) {
        return false;
    }
    return !(hugsLines() && own->hugUnbounded());
}

std::optional<native::LayoutDirection> LayoutComponent::actualDirection() const {
    if (const auto* own = style()) return own->direction();
    return std::nullopt;
}

bool LayoutComponent::isLayoutCollapsed() const {
    const auto* own = style();
    return isCollapsed() || (own != nullptr && own->display() == native::LayoutDisplay::none);
}

native::Vec2D LayoutComponent::layoutTranslation() const {
    native::Vec2D translation(layout_.left, layout_.top);
    if (const Component* up = parent(); up != nullptr && layoutIsArtboard(*up)) {
        const auto* board = static_cast<const Artboard*>(up);
        translation.x -= board->width() * board->originX();
        translation.y -= board->height() * board->originY();
    }
    return translation;
}

double LayoutComponent::layoutOffsetX() const {
    return layoutIsArtboard(*this) ? 0 : layoutTranslation().x;
}

double LayoutComponent::layoutOffsetY() const {
    return layoutIsArtboard(*this) ? 0 : layoutTranslation().y;
}

// ---- Component ----

void LayoutComponent::updateConstraints() {
    for (auto* constraint : layoutConstraints()) constraint->constrainChild(*this);
    LayoutComponentBase::updateConstraints();
}

void LayoutComponent::composeWorldTransform() {
    if (layoutIsArtboard(*this)) {
        LayoutComponentBase::composeWorldTransform();
        return;
    }
    // translation(layout) x local only moves the local translation.
    native::Mat2D local = transform();
    const native::Vec2D offset = layoutTranslation();
    local[4] = static_cast<float>(local[4] + offset.x);
    local[5] = static_cast<float>(local[5] + offset.y);
    if (dynamic_cast<const TransformComponent*>(parent()) != nullptr) {
        native::Mat2D::multiply(worldTransform_, parentWorldTransform(), local);
    } else {
        worldTransform_ = local;
    }
}

void LayoutComponent::propagateCollapseToChildren(bool collapse) {
    LayoutComponentBase::propagateCollapseToChildren(collapse || isLayoutCollapsed());
}

bool LayoutComponent::validate() {
    if (!LayoutComponentBase::validate()) return false;
    if (layoutIsArtboard(*this)) return true;
    const Component* up = parent();
    return up != nullptr && (dynamic_cast<const LayoutComponent*>(up) != nullptr ||
                             up->coreType() == kLayoutGroupTypeKey ||
                             dynamic_cast<const Solo*>(up) != nullptr);
}

void LayoutComponent::onAddedDirty() {
    LayoutComponentBase::onAddedDirty();
    markLayoutStyleDirty();
    markLayoutNodeDirty();
    LayoutComponentStyle* found = nullptr;
    if (KavoFile* file = document(); file != nullptr && styleId() != core::Id()) {
        found = dynamic_cast<LayoutComponentStyle*>(file->resolve<core::Core>(styleId()).get());
    }
    setStyle(found);
}

void LayoutComponent::onAdded() {
    LayoutComponentBase::onAdded();
    markLayoutStyleDirty();
    markLayoutNodeDirty();
    syncLayoutChildren();
    if (LayoutComponent* parentLayout = layoutParent()) parentLayout->syncLayoutChildren();
    propagateCollapseToChildren(isLayoutCollapsed());
}

void LayoutComponent::onRemoved() {
    styleSubscriptions_.clear();
    markLayoutStyleDirty();
    if (LayoutComponent* parentLayout = layoutParent()) parentLayout->markLayoutNodeDirty();
    LayoutComponentBase::onRemoved();
}

void LayoutComponent::styleIdChanged(const core::Id& /*from*/, const core::Id& to) {
    LayoutComponentStyle* found = nullptr;
    if (KavoFile* file = document(); file != nullptr && to != core::Id()) {
        found = dynamic_cast<LayoutComponentStyle*>(file->resolve<core::Core>(to).get());
    }
    if (found != style()) setStyle(found);
    markLayoutStyleDirty();
    markLayoutNodeDirty();
}

void LayoutComponent::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    if (auto* oldLayout = dynamic_cast<LayoutComponent*>(from);
        oldLayout != nullptr && oldLayout->layoutNode_ && layoutNode_) {
        oldLayout->layoutNode_->removeChild(*layoutNode_);
    }
    markLayoutStyleDirty();
    markLayoutNodeDirty(true);
    LayoutComponentBase::parentChanged(from, to);
}

void LayoutComponent::childOrderChanged(const fractional::FractionalIndex& from,
                                        const fractional::FractionalIndex& to) {
    markLayoutNodeDirty();
    LayoutComponentBase::childOrderChanged(from, to);
}

void LayoutComponent::collapseAddedChild(Component& child) {
    collapseSubtree(child, isLayoutCollapsed());
}

bool LayoutComponent::exports(core::PropertyKey propertyKey,
                              const core::ExportScope& scope) const {
    // A plain layout writes clip only when it clips: runtimes read an absent
    // key as false.
    if (propertyKey == clipPropertyKey && !layoutIsArtboard(*this) && !scope.exportAll() &&
        !writingBackup_) {
        return clip();
    }
    return LayoutComponentBase::exports(propertyKey, scope);
}

void LayoutComponent::writeBackup(core::CoopFileObject& object,
                                  const core::ExportScope& scope) const {
    writingBackup_ = true;
    const core::ScopeExit reset([this] { writingBackup_ = false; });
    LayoutComponentBase::writeBackup(object, scope);
}

bool LayoutComponent::hitTestPoint(const native::Vec2D& point, bool passUnclipped, bool isTarget) const {
    // An artboard answers for everything drawn on it, inside its box or not.
    if (dynamic_cast<const Artboard*>(this) != nullptr) {
        return LayoutComponentBase::hitTestPoint(point, passUnclipped, isTarget);
    }
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, worldTransform())) return false;
    if (!passUnclipped || clip()) {
        const native::Vec2D local = inverse * point;
        const double width = layoutWidth();
        const double height = layoutHeight();
        // NaN compares false and so misses.
        if (!(local.x >= 0 && local.x <= width && local.y >= 0 && local.y <= height)) return false;
    }
    return LayoutComponentBase::hitTestPoint(point, true, false);
}

}  // namespace kavo::model
