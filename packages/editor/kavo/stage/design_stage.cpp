#include "editor/kavo/stage/design_stage.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "editor/kavo/stage/focus_overlay.hpp"
#include "editor/kavo/stage/measure_overlay.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/transform_component.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "utilities/async/frame_debounce.hpp"

namespace kavo::editor {

namespace {

constexpr native::Color kDesignStageBackground = 0xFF181818;
constexpr native::Color kDesignPurpleOnLight = 0xFF905AEE;
constexpr native::Color kDesignPurpleOnDark = 0xFFAF87F5;

// The shared colours that stand out on the stage background; blue until a background is
// first computed.
native::Color designContrastColor = kStageBlue;
native::Color designPurpleContrastColor = kStagePurple;

// Stands in for the stage items of kinds whose subsystems are still to come: it takes the
// bounds of its component and draws nothing.
class PlaceholderStageItem : public HideableStageItem {
public:
    explicit PlaceholderStageItem(std::string_view kind) : kind_(kind) {}
    std::string_view kind() const { return kind_; }

    bool initialize(const std::shared_ptr<core::Core>& object) override {
        if (!HideableStageItem::initialize(object)) return false;
        setAabb(componentBounds());
        return true;
    }

private:
    native::AABB componentBounds() const {
        model::Component* c = component();
        if (auto* board = dynamic_cast<model::Artboard*>(c)) return board->worldBounds();
        if (auto* tc = dynamic_cast<model::TransformComponent*>(c)) {
            native::Mat2D world = tc->worldTransform();
            if (model::Artboard* board = tc->artboard()) world = board->transformMat(world);
            native::AABB box = obbToAABB(tc->localBounds(), world);
            if (box.isValid()) return box;
        }
        return native::AABB(0, 0, 0, 0);
    }

    std::string_view kind_;
};

native::Color designStageArgb(const model::SrgbColor& c) {
    auto channel = [](double v) {
        return static_cast<native::Color>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return channel(c.alpha) << 24 | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

native::Color designStageWithOpacity(native::Color rgb, double opacity) {
    auto alpha = static_cast<native::Color>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    return alpha << 24 | (rgb & 0xFFFFFF);
}

}  // namespace

const std::vector<DesignStage::TableRow>& DesignStage::stageItemTable() {
    static const std::vector<TableRow> rows = {
        {1, "Artboard", "StageArtboard"},
        {2, "Node", "StageNode"},
        {603, "ScriptedDrawable", "StageScriptedDrawable"},
        {637, "ScriptedLayout", "StageScriptedLayout"},
        {110, "ScriptedTransition", "StageScriptedDrawable"},
        {409, "LayoutComponent", "StageLayoutComponent"},
        {147, "Solo", "StageSolo"},
        {508, "NSlicedNode", "StageNSlicedNode"},
        {92, "NestedArtboard", "StageNestedArtboard"},
        {451, "NestedArtboardLeaf", "StageNestedArtboard"},
        {452, "NestedArtboardLayout", "StageNestedArtboard"},
        {559, "ArtboardComponentList", "StageLayoutList"},
        {3, "Shape", "StageShape"},
        {4, "Ellipse", "StageEllipse"},
        {7, "Rectangle", "StageRectangle"},
        {51, "Polygon", "StagePolygon"},
        {52, "Star", "StageStar"},
        {8, "Triangle", "StageTriangle"},
        {16, "PointsPath", "StagePointsPath"},
        {1087, "BrushSpine", "StageBrushSpine"},
        {619, "ListPath", "StageListPath"},
        {5, "StraightVertex", "StagePathVertex"},
        {35, "CubicMirroredVertex", "StagePathVertex"},
        {34, "CubicAsymmetricVertex", "StagePathVertex"},
        {6, "CubicDetachedVertex", "StagePathVertex"},
        {22, "LinearGradient", "StageLinearGradient"},
        {17, "RadialGradient", "StageRadialGradient"},
        {19, "GradientStop", "StageGradientStop"},
        {40, "Bone", "StageBone"},
        {41, "RootBone", "StageBone"},
        {100, "Image", "StageImage"},
        {493, "NSlicer", "StageImageNSlicer"},
        {495, "AxisX", "StageNSlicerAxis"},
        {494, "AxisY", "StageNSlicerAxis"},
        {108, "MeshVertex", "StageMeshVertex"},
        {111, "ContourMeshVertex", "StageMeshVertex"},
        {109, "Mesh", "StageMesh"},
        {134, "Text", "StageText"},
        {569, "TextInput", "StageTextInput"},
        {571, "TextInputCursor", "StageTextInputDrawable"},
        {572, "TextInputText", "StageTextInputDrawable"},
        {575, "TextInputSelectedText", "StageTextInputDrawable"},
        {574, "TextInputSelection", "StageTextInputDrawable"},
        {135, "TextValueRun", "StageTextValueRun"},
        {573, "TextStyle", "StageTextStyle"},
        {140, "RulerGuide", "StageRulerGuide"},
        {1040, "Guide", "StageGuide"},
        {1041, "GuideComponentInstance", "StageGuideComponentInstance"},
        {148, "Joystick", "StageJoystick"},
        {128, "Event", "StageEvent"},
        {131, "OpenUrlEvent", "StageOpenUrlEvent"},
        {407, "AudioEvent", "StageAudioEvent"},
        {645, "GroupEffect", "StageGroupEffect"},
        {81, "IKConstraint", "StageConstraint"},
        {82, "DistanceConstraint", "StageConstraint"},
        {83, "TransformConstraint", "StageConstraint"},
        {87, "TranslationConstraint", "StageConstraint"},
        {88, "ScaleConstraint", "StageConstraint"},
        {89, "RotationConstraint", "StageConstraint"},
        {165, "FollowPathConstraint", "StageConstraint"},
        {625, "ListFollowPathConstraint", "StageConstraint"},
        {521, "ScrollConstraint", "StageConstraint"},
        {522, "ScrollBarConstraint", "StageConstraint"},
        {548, "CustomPropertyGroup", "StageCustomPropertyGroup"},
        {129, "CustomPropertyBoolean", "StageCustomPropertyBoolean"},
        {592, "CustomPropertyColor", "StageCustomPropertyColor"},
        {127, "CustomPropertyNumber", "StageCustomPropertyNumber"},
        {130, "CustomPropertyString", "StageCustomPropertyString"},
        {613, "CustomPropertyTrigger", "StageCustomPropertyTrigger"},
        {616, "CustomPropertyEnum", "StageCustomPropertyEnum"},
    };
    return rows;
}

std::string_view designStageItemKind(const StageItem& item) {
    auto* placeholder = dynamic_cast<const PlaceholderStageItem*>(&item);
    return placeholder != nullptr ? placeholder->kind() : std::string_view{};
}

DesignStage::DesignStage(OpenFileContext& file, StageTool& autoTool,
                         DesignStageEnvironment environment)
    : Stage(file, file.selection, autoTool, environment),
      autoTool_(autoTool),
      environment_(std::move(environment)) {
    registerTable();
    spacesFrameCallback_ = callback([this] {
        if (environment_.adoptUnscopedStageTabs) environment_.adoptUnscopedStageTabs();
        if (environment_.repairArtboardSpacesOnSpaceChange) {
            environment_.repairArtboardSpacesOnSpaceChange();
        }
    });
    viewportFrameCallback_ = callback([this] {
        if (environment_.syncActiveArtboardToFocusedSpace) {
            environment_.syncActiveArtboardToFocusedSpace();
        }
    });
    if (environment_.document != nullptr && environment_.document->hasBackboard()) {
        enableLayoutAnimation_.setValue(environment_.document->backboard().enableLayoutAnimation());
    }
    start();
    if (environment_.activeArtboard != nullptr) {
        listeners_.push_back(
            environment_.activeArtboard->listen([this] { activeArtboardChanged(); }));
    }
    if (environment_.spacesChanged != nullptr) {
        listeners_.push_back(environment_.spacesChanged->listen([this] { spacesChanged(); }));
    }
    listeners_.push_back(activeViewportNotifier().listen([this] { activeViewportChanged(); }));
    measureOverlay_ = std::make_unique<MeasureOverlay>(*this);
    focusOverlay_ = std::make_unique<FocusOverlay>(*this);
    if (featureFlag("enableKavArtboardHeader")) startHeaderLoads();
}

void DesignStage::startHeaderLoads() {
    std::weak_ptr<bool> life = designLife_;
    if (environment_.loadDefaultArtboardMarker) {
        environment_.loadDefaultArtboardMarker(*this,
                                               [this, life](std::shared_ptr<StageItem> marker) {
                                                   if (!marker) return;
                                                   // A stage disposed meanwhile takes the marker
                                                   // off again.
                                                   if (life.expired()) {
                                                       if (Stage* on = marker->stage())
                                                           on->removeItem(*marker);
                                                       return;
                                                   }
                                                   defaultArtboardMarker_ = std::move(marker);
                                               });
    }
    if (environment_.loadHeaderManager) {
        environment_.loadHeaderManager(
            *this, [this, life](std::shared_ptr<StageHeaderManager> manager) {
                if (!manager) return;
                if (life.expired()) {
                    manager->dispose();
                    return;
                }
                headerManager_ = std::move(manager);
                auto board = std::exchange(headerNameToOpen_, {}).lock();
                if (!board) return;
                if (StageArtboardHeader* header = headerManager_->headerFor(*board)) {
                    header->focusNameForRename();
                }
            });
    }
}

void DesignStage::openHeaderNameWhenReady(model::Artboard& artboard) {
    if (!featureFlag("enableKavArtboardHeader")) return;
    headerNameToOpen_ = std::static_pointer_cast<model::Artboard>(artboard.shared_from_this());
}

DesignStage::~DesignStage() {
    if (!disposed_) {
        try {
            dispose();
        } catch (...) {
            // Nothing to tell from a destructor; what could be released is.
        }
    }
}

void DesignStage::registerTable() {
    for (const TableRow& row : stageItemTable()) {
        std::string_view kind = row.itemKind;
        stageItemFactories_.emplace(
            row.typeKey, [kind] { return std::make_shared<PlaceholderStageItem>(kind); });
    }
}

std::shared_ptr<StageItem> DesignStage::makeItem(const core::Core& object) {
    auto it = stageItemFactories_.find(static_cast<int>(object.coreType()));
    return it == stageItemFactories_.end() ? nullptr : it->second();
}

void DesignStage::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (auto manager = std::move(headerManager_)) manager->dispose();
    if (auto marker = std::move(defaultArtboardMarker_)) removeItem(*marker);
    utilities::cancelFrameDebounce(spacesFrameCallback_);
    utilities::cancelFrameDebounce(viewportFrameCallback_);
    designLife_.reset();
    Stage::dispose();
    listeners_.clear();
    connectionItems_.clear();
    pendingConnections_.clear();
    expandedNodes_.clear();
    measureOverlay_->dispose();
    focusOverlay_->dispose();
    contrastPaints_.clear();
    contrastStrokePaints_.clear();
    purpleContrastPaints_.clear();
}

// ---- Items ----

bool DesignStage::addItem(StageItem& item) {
    schedulePruneConnections();
    return Stage::addItem(item);
}

bool DesignStage::removeItem(StageItem& item) {
    schedulePruneConnections();
    return Stage::removeItem(item);
}

void DesignStage::viewportDisposed(StageViewport& viewport) {
    Stage::viewportDisposed(viewport);
    measureOverlay_->releaseViewport(viewport);
    focusOverlay_->releaseViewport(viewport);
}

// ---- Listeners ----

void DesignStage::activeArtboardChanged() {
    sendMouseMoveToTool();
    markNeedsRedraw();
}

void DesignStage::spacesChanged() {
    utilities::frameDebounce(spacesFrameCallback_);
    setHoverItem(nullptr);
    markNeedsRedraw();
}

void DesignStage::activeViewportChanged() {
    if (activeViewport() != nullptr) utilities::frameDebounce(viewportFrameCallback_);
}

// ---- Queries ----

model::Artboard* DesignStage::activeArtboard() const {
    if (environment_.activeArtboard != nullptr) return environment_.activeArtboard->value();
    return environment_.document != nullptr ? environment_.document->activeArtboard() : nullptr;
}

native::AABB DesignStage::defaultZoomFitBounds() const {
    model::Artboard* board = activeArtboard();
    auto* item = board != nullptr ? dynamic_cast<StageItem*>(board->userData().get()) : nullptr;
    if (environment_.document == nullptr || item == nullptr) return native::AABB(0, 0, 10, 10);
    const native::AABB& box = item->aabb();
    return native::AABB(box.minX(), box.minY() - 18, box.maxX(), box.maxY());
}

bool DesignStage::snapToPixel() const {
    StageViewport* viewport = activeViewport();
    return viewport == nullptr || viewport->hasOption(ViewportOption::snapToPixel);
}

bool DesignStage::isItemOutOfSpace(StageItem& item, StageViewport* viewport) {
    if (environment_.document == nullptr || !environment_.document->hasSpaces() ||
        !environment_.itemSpaceId) {
        return false;
    }
    std::optional<std::string> spaceId = environment_.itemSpaceId(item);
    if (!spaceId) return false;
    if (viewport == nullptr) viewport = dragViewport();
    if (viewport == nullptr) viewport = activeViewport();
    if (viewport != nullptr) return !viewport->showsSpaceId(*spaceId);
    return !(environment_.anyViewportShows && environment_.anyViewportShows(*spaceId));
}

std::vector<model::Artboard*> DesignStage::spaceScopedArtboards(StageViewport* viewport) const {
    std::vector<model::Artboard*> out;
    if (environment_.document == nullptr) return out;
    if (viewport == nullptr) viewport = dragViewport();
    if (viewport == nullptr) viewport = activeViewport();
    bool scoped =
        environment_.document->hasSpaces() && viewport != nullptr && environment_.artboardSpaceId;
    for (const auto& board : environment_.document->artboards()) {
        if (!scoped || viewport->showsSpaceId(environment_.artboardSpaceId(*board))) {
            out.push_back(board.get());
        }
    }
    return out;
}

void DesignStage::setEnableLayoutAnimation(bool value) {
    if (value == enableLayoutAnimation_.value()) return;
    enableLayoutAnimation_.setValue(value);
    if (environment_.document != nullptr && environment_.document->hasBackboard()) {
        environment_.document->backboard().setEnableLayoutAnimation(value);
    }
    markNeedsRedraw();
}

// ---- Background ----

native::Color DesignStage::contrastColor() {
    return designContrastColor;
}
native::Color DesignStage::purpleContrastColor() {
    return designPurpleContrastColor;
}

native::RenderPaint& DesignStage::contrastRenderPaint(native::Factory& factory) {
    native::RenderPaint& paint = contrastPaints_.paint(factory, native::PaintingStyle::fill);
    paint.setColor(designContrastColor);
    return paint;
}

native::RenderPaint& DesignStage::contrastStrokeRenderPaint(native::Factory& factory) {
    native::RenderPaint& paint =
        contrastStrokePaints_.paint(factory, native::PaintingStyle::stroke, 1);
    paint.setColor(designContrastColor);
    return paint;
}

native::RenderPaint& DesignStage::purpleContrastRenderPaint(native::Factory& factory) {
    native::RenderPaint& paint = purpleContrastPaints_.paint(factory, native::PaintingStyle::fill);
    paint.setColor(designPurpleContrastColor);
    return paint;
}

native::Color DesignStage::backgroundColorFor(StageViewport& viewport) {
    model::Backboard* backboard =
        environment_.document != nullptr && environment_.document->hasBackboard()
            ? &environment_.document->backboard()
            : nullptr;
    std::optional<native::Color> space;
    if (environment_.spaceColor) {
        space =
            environment_.spaceColor(viewport, backboard != nullptr && backboard->editorMode() != 0);
    }
    std::optional<native::Color> board;
    if (backboard != nullptr) board = designStageArgb(backboard->color());
    native::Color result;
    if ((space && *space == kDesignStageBackground) ||
        (!space && (!board || *board == kDesignStageBackground))) {
        result = Stage::backgroundColor(viewport);
    } else {
        result = space ? *space : *board;
    }
    const double r = static_cast<double>((result >> 16) & 0xFF) / 255;
    const double g = static_cast<double>((result >> 8) & 0xFF) / 255;
    const double b = static_cast<double>(result & 0xFF) / 255;
    const double luminance = (299 * r + 587 * g + 114 * b) / 1000;
    if (luminance > 0.5) {
        designContrastColor =
            designStageWithOpacity(0x000000, (1 - (luminance - 128) / 128) * 0.3 + 0.6);
        designPurpleContrastColor = kDesignPurpleOnLight;
    } else {
        designContrastColor = designStageWithOpacity(0xFFFFFF, (luminance / 128) * 0.3 + 0.5);
        designPurpleContrastColor = kDesignPurpleOnDark;
    }
    return result;
}

// ---- Pointer ----

void DesignStage::updateComponents() {
    model::Artboard* board = activeArtboard();
    if (environment_.document == nullptr || board == nullptr) return;
    if (environment_.setFallbackFonts) environment_.setFallbackFonts(false);
    bool changed = false;
    try {
        changed = board->updateComponents();
    } catch (...) {
        if (environment_.setFallbackFonts) environment_.setFallbackFonts(true);
        throw;
    }
    if (environment_.setFallbackFonts) environment_.setFallbackFonts(true);
    if (changed) markNeedsAdvance();
}

void DesignStage::mouseDown(int button, double x, double y) {
    if (mouseInteractionSuppressed_) {
        swallowedPointerDown_ = true;
        return;
    }
    swallowedPointerDown_ = false;
    Stage::mouseDown(button, x, y);
    updateComponents();
}

bool DesignStage::mouseDrag(int button, StageViewport* viewport, double x, double y) {
    if (mouseInteractionSuppressed_) return false;
    if (!Stage::mouseDrag(button, viewport, x, y)) return false;
    updateComponents();
    return true;
}

void DesignStage::mouseUp(int button, double x, double y) {
    if (swallowedPointerDown_) {
        swallowedPointerDown_ = false;
        updateComponents();
        return;
    }
    Stage::mouseUp(button, x, y);
    updateComponents();
    if (mouseInteractionSuppressed_) restoreMouseInteraction();
}

// ---- Mouse suppression ----

void DesignStage::updateHover(const HoverFilter& filter, StageViewport* viewport) {
    if (mouseInteractionSuppressed_ || mouseSuppressedUntilMoved_) return;
    Stage::updateHover(filter, viewport);
}

bool DesignStage::suppressMouseInteraction() {
    mouseInteractionSuppressed_ = true;
    return true;
}

bool DesignStage::restoreMouseInteraction() {
    mouseInteractionSuppressed_ = false;
    return false;
}

bool DesignStage::suppressMouseInteractionUntilMoved() {
    mouseSuppressedUntilMoved_ = true;
    return true;
}

// ---- View-model connection lines ----

bool DesignStage::invalidateConnectionBounds(model::Artboard* artboard) {
    std::shared_ptr<core::Core> instance;
    if (artboard != nullptr && environment_.boundInstance) {
        instance = environment_.boundInstance(*artboard);
    }
    if (!instance) {
        schedulePruneConnections();
        return false;
    }
    ArtboardViewModelInstanceConnection key{artboard, instance.get()};
    for (const auto& pending : pendingConnections_) {
        if (pending.first == key) return false;
    }
    auto board = std::static_pointer_cast<model::Artboard>(artboard->shared_from_this());
    pendingConnections_.push_back({key, {board, instance}});
    schedulePruneConnections();
    markNeedsAdvance();
    return true;
}

void DesignStage::prepareDraw(StageViewport& /*viewport*/) {
    alignConnections();
}

void DesignStage::alignConnections() {
    // Taken first: adding a line may queue more work.
    auto pending = std::move(pendingConnections_);
    pendingConnections_.clear();
    for (auto& [key, ends] : pending) {
        auto board = ends.artboard.lock();
        auto instance = ends.instance.lock();
        if (!board || !instance || !board->isHeld() || !instance->isHeld()) continue;
        updateConnectionStageItem(key, board, instance);
    }
}

void DesignStage::updateConnectionStageItem(const ArtboardViewModelInstanceConnection& key,
                                            const std::shared_ptr<model::Artboard>& artboard,
                                            const std::shared_ptr<core::Core>& instance) {
    auto it = connectionItems_.find(key);
    if (it == connectionItems_.end()) {
        auto item =
            std::make_shared<ArtboardViewModelConnectionStageItem>(*this, artboard, instance);
        it = connectionItems_.emplace(key, item).first;
        // Its box is measured before it joins the tree.
        item->updateBounds();
        addItem(*item);
        return;
    }
    it->second->updateBounds();
}

ArtboardViewModelConnectionStageItem* DesignStage::connectionItem(
    const ArtboardViewModelInstanceConnection& key) const {
    auto it = connectionItems_.find(key);
    return it == connectionItems_.end() ? nullptr : it->second.get();
}

void DesignStage::pruneConnections() {
    std::vector<std::pair<ArtboardViewModelInstanceConnection,
                          std::shared_ptr<ArtboardViewModelConnectionStageItem>>>
        snapshot(connectionItems_.begin(), connectionItems_.end());
    for (auto& [key, item] : snapshot) {
        bool keep = item->isLive();
        if (keep) {
            auto board = item->artboard();
            keep = environment_.boundInstance &&
                   environment_.boundInstance(*board) == item->viewModelInstance();
        }
        if (keep) continue;
        connectionItems_.erase(key);
        schedulePruneConnections();
        removeItem(*item);
    }
}

// ---- Expanded groups ----

void DesignStage::setExpandedNodes(std::vector<StageExpandable*> nodes) {
    if (clearingExpandedNodes_) {
        throw std::logic_error("The expanded groups were changed while they were cleared");
    }
    expandedNodes_ = std::move(nodes);
}

void DesignStage::clearExpandedNodes() {
    if (clearingExpandedNodes_) {
        throw std::logic_error("The expanded groups were changed while they were cleared");
    }
    clearingExpandedNodes_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{clearingExpandedNodes_};
    // A copy: the list must not change, but a setter that breaks the rule is caught, not
    // walked into freed memory.
    const std::vector<StageExpandable*> nodes = expandedNodes_;
    for (StageExpandable* node : nodes) node->setIsExpanded(false);
    expandedNodes_.clear();
}

StageExpandable* DesignStage::expandedScope() const {
    return expandedNodes_.empty() ? nullptr : expandedNodes_.front();
}

// ---- Overlays ----

void DesignStage::appendOverlayPasses(StageViewport& viewport, std::vector<StageDrawPass>& passes) {
    measureOverlay_->appendDrawPasses(viewport, passes);
    focusOverlay_->appendDrawPasses(viewport, passes);
}

}  // namespace kavo::editor
