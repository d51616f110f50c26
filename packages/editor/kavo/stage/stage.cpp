#include "editor/kavo/stage/stage.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "editor/kavo/kavo_exception.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/stage/design_stage_item.hpp"
#include "editor/kavo/stage/pixel_grid.hpp"
#include "editor/kavo/stage/stage_item.hpp"
#include "editor/kavo/stage/stage_tool.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_native/canvas/tresk_canvas.hpp"
#include "kavo_native/canvas/tresk_renderer.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/render_texture.hpp"
#include "shortcuts/shortcut_action.hpp"

namespace kavo::editor {

namespace {

constexpr native::Color kStageBackgroundFallback = 0xFF181818;

// The world box a view rectangle shows.
native::AABB stageVisibleWorld(const StageViewport& viewport) {
    return obbToAABB(native::AABB(0, 0, viewport.width(), viewport.height()),
                     viewport.inverseViewTransform());
}

}  // namespace

Stage::Stage(OpenFileContext& openFile, Selection& selection, StageTool& initialTool,
             StageEnvironment environment)
    : utilities::Debouncer(environment.clock ? environment.clock
                                             : [] { return std::chrono::system_clock::now(); }),
      openFile_(openFile),
      selection_(selection),
      fallbackTool_(initialTool),
      environment_(std::move(environment)),
      tool_(&initialTool) {
    updateHoverCallback_ = callback([this] { updateHover(); });
    validateToolCallback_ = callback([this] { validateTool(); });
    themeChangedCallback_ = callback([this] {
        // A copy: items may come and go while they hear of the theme.
        for (StageItem* item : tree_.toList()) {
            if (tree_.userData(item->proxyId()) == item) item->themeChanged();
        }
    });
    pruneConnectionsCallback_ = callback([this] { pruneConnections(); });
    notifySelectionCallback_ = callback([this] { selection_.notifySelection(); });
    showBoundingBoxesCallback_ = callback([this] { showBoundingBoxes(); });
    panningCursorCallback_ = callback([this] { showPanningCursor(); });
    panIconCallback_ = callback([this] { updatePanIcon(); });
    lastMouseUpTime_ = wallNow();

    if (environment_.hideChromeWhileDrawing != nullptr) {
        subscriptions_.push_back(
            environment_.hideChromeWhileDrawing->listen([this] { hideChromeSettingChanged(); }));
    }
    subscriptions_.push_back(
        openFile_.editorModeNotifier.listen([this] { hideChromeSettingChanged(); }));
    setToolNow(initialTool);
    subscriptions_.push_back(selection_.listen([this] { selectionChanged(); }));
    keyItemSubscription_ = selection_.keyItemChanged().listen([this] { markNeedsRedraw(); });
    openFile_.addActionHandler(this, [this](const shortcuts::ShortcutAction& action) {
        return handleAction(action);
    });
}

Stage::~Stage() {
    if (!disposed_) {
        try {
            dispose();
        } catch (...) {
            // A destructor has no one to tell; what could be released is.
        }
    }
}

utilities::DebounceCallback Stage::callback(std::function<void()> body) {
    std::weak_ptr<bool> life = life_;
    return utilities::makeDebounceCallback([life, body = std::move(body)] {
        if (!life.expired()) body();
    });
}

void Stage::start() {
    subscriptions_.push_back(openFile_.isActiveNotifier.listen([this] { fileActiveChanged(); }));
    fileActiveChanged();
}

// ---- Items ----

void Stage::linkItem(core::Core& object, const std::shared_ptr<StageItem>& item) {
    if (auto* component = dynamic_cast<model::Component*>(&object)) component->setUserData(item);
}

StageItem* Stage::initComponent(const std::shared_ptr<core::Core>& object) {
    if (!object) return nullptr;
    std::shared_ptr<StageItem> item = makeItem(*object);
    if (!item) return nullptr;
    item->initialize(object);
    linkItem(*object, item);
    owned_[item.get()] = item;
    if (!item->isAutomatic(*this)) return item.get();
    debounce(pruneConnectionsCallback_);
    addItem(*item);
    return item.get();
}

bool Stage::addItem(StageItem& item) {
    if (advancers_.isWalking() || pathCaches_.isWalking() || tree_.isWalking()) {
        throw std::logic_error("Stage items were added while the stage walked its items");
    }
    if (item.proxyId_ != -1) return false;
    item.proxyId_ = tree_.createProxy(item.aabb(), &item);
    if (auto retired = retired_.extract(&item)) owned_.insert(std::move(retired));
    item.asAdvancer_ = dynamic_cast<Advancer*>(&item);
    item.asPathCache_ = dynamic_cast<ViewportPathCache*>(&item);
    item.asResponder_ = dynamic_cast<StageMouseResponder*>(&item);
    item.addedToStage(*this);
    markNeedsAdvance();
    if (item.asAdvancer_ != nullptr) advancers_.add(item.asAdvancer_);
    if (item.asPathCache_ != nullptr) pathCaches_.add(item.asPathCache_);
    if (pointerOverStage_) debounce(updateHoverCallback_);
    debounce(validateToolCallback_);
    return true;
}

bool Stage::removeItem(StageItem& item) {
    if (advancers_.isWalking() || pathCaches_.isWalking() || tree_.isWalking()) {
        throw std::logic_error("Stage items were removed while the stage walked its items");
    }
    if (item.stage() != this) return false;
    bool wasSelected = item.isSelected();
    selection_.deselect(item, false);
    if (wasSelected) debounce(notifySelectionCallback_);
    forgetPointerItem(item);
    if (hoverItem_ == &item) {
        item.setHovered(false);
        hoverItem_ = nullptr;
    }
    if (item.proxyId_ == -1) return false;
    tree_.destroyProxy(item.proxyId_);
    item.proxyId_ = -1;
    deferredBounds_.erase(&item);
    item.removedFromStage(*this);
    markNeedsAdvance();
    if (item.asAdvancer_ != nullptr) advancers_.remove(item.asAdvancer_);
    if (item.asPathCache_ != nullptr) pathCaches_.remove(item.asPathCache_);
    if (const auto& current = soloItems_.value();
        current && std::find(current->begin(), current->end(), &item) != current->end()) {
        SoloSet rest;
        for (StageItem* s : *current) {
            if (s != &item) rest.push_back(s);
        }
        if (rest.empty()) {
            solo(std::nullopt);
        } else {
            solo(std::move(rest));
        }
    }
    debounce(validateToolCallback_);
    if (auto owned = owned_.extract(&item)) retired_.insert(std::move(owned));
    return true;
}

void Stage::itemDestroyed(StageItem& item) noexcept {
    try {
        if (item.proxyId_ != -1) {
            if (tree_.isWalking()) {
                tree_.orphan(item.proxyId_);
            } else {
                tree_.destroyProxy(item.proxyId_);
            }
            item.proxyId_ = -1;
        }
        advancers_.forget(item.asAdvancer_);
        pathCaches_.forget(item.asPathCache_);
        deferredBounds_.erase(&item);
        selection_.forget(item);
        forgetPointerItem(item);
        if (const auto& current = soloItems_.value();
            current && std::find(current->begin(), current->end(), &item) != current->end()) {
            auto rest = std::make_shared<SoloSet>();
            for (StageItem* s : *current) {
                if (s != &item) rest->push_back(s);
            }
            soloItems_.setValue(rest->empty() ? nullptr : std::move(rest));
        }
        if (hoverItem_ == &item) {
            hoverItem_ = nullptr;
            tool().stageItemHoverChange(nullptr);
        }
    } catch (...) {
        // Listeners that throw while an item goes away leave the stage without the item.
    }
}

void Stage::updateBounds(StageItem& item) {
    if (item.stage() != this || item.proxyId_ == -1) return;
    tree_.placeProxy(item.proxyId_, item.aabb(), item.alwaysReinsert());
    markNeedsAdvance();
}

void Stage::releaseRetired() {
    if (retired_.empty()) return;
    auto retired = std::move(retired_);
    retired_.clear();
    for (auto& [item, owner] : retired) selection_.forget(*item);
    retired.clear();
}

// ---- Solo ----

void Stage::solo(std::optional<SoloSet> items) {
    const auto current = soloItems_.value();
    if (!current && !items) return;
    SoloSet next;
    if (items) {
        for (StageItem* item : *items) {
            if (std::find(next.begin(), next.end(), item) == next.end()) next.push_back(item);
        }
    }
    if (current && items && *current == next) return;
    if (current) {
        for (StageItem* item : *current) {
            if (!items || std::find(next.begin(), next.end(), item) == next.end()) {
                item->onSoloChanged(false);
            }
        }
    }
    selection_.clear();
    soloItems_.setValue(items ? std::make_shared<const SoloSet>(next) : nullptr);
    updateHover();
    validateTool();
    for (StageItem* item : next) item->onSoloChanged(true);
}

bool Stage::isValidSoloSelection(const StageItem& item) const {
    const auto& current = soloItems_.value();
    if (!current) return false;
    auto contains = [&](const StageItem* i) {
        return std::find(current->begin(), current->end(), i) != current->end();
    };
    return contains(&item) || (item.soloParent() != nullptr && contains(item.soloParent()));
}

void Stage::selectionChanged() {
    if (soloItems_.value()) {
        bool invalid = false;
        for (SelectableItem* selected : selection_.items()) {
            auto* item = dynamic_cast<StageItem*>(selected);
            if (item != nullptr && !isValidSoloSelection(*item)) invalid = true;
        }
        if (invalid) {
            std::vector<SelectableItem*> keep = selection_.items();
            solo(std::nullopt);
            std::erase_if(keep, [](SelectableItem* s) {
                auto* item = dynamic_cast<StageItem*>(s);
                return item != nullptr && (item->proxyId() == -1 || item->stage() == nullptr);
            });
            selection_.selectMultiple(keep);
        }
    }
    onSelectionChanged();
    updateHover();
}

// ---- Tool and hover ----

void Stage::setTool(StageTool& tool) {
    if (&tool != tool_.value()) setToolNow(tool);
}

void Stage::setToolNow(StageTool& tool) {
    bool hidBefore = toolHidesSelectionChrome();
    if (tool.activate(*this)) {
        if (&tool != tool_.value()) deactivateTool(*tool_.value());
        tool_.setValue(&tool);
        completeDrag();
        if (tool.wantsPointerOnActivate()) sendMouseMoveToTool();
        if (toolHidesSelectionChrome() != hidBefore) markNeedsRedraw();
        return;
    }
    if (&tool != &fallbackTool_ && tool_.value() != &fallbackTool_) setToolNow(fallbackTool_);
}

void Stage::deactivateTool(StageTool& tool) {
    if (&tool == draggingTool_) completeDrag();
    tool.deactivate();
}

bool Stage::validateTool() {
    if (tool().validate(*this)) return true;
    completeDrag();
    if (tool_.value() != &fallbackTool_) setToolNow(fallbackTool_);
    return false;
}

void Stage::setHoverItem(StageItem* item) {
    if (item == hoverItem_) return;
    StageItem* old = hoverItem_;
    hoverItem_ = item;
    if (old != nullptr) old->setHovered(false);
    tool().stageItemHoverChange(hoverItem_);
    markNeedsAdvance();
}

bool Stage::showsCollapsed(StageViewport* viewport) {
    return viewport == nullptr || viewport->hasOption(ViewportOption::showCollapsed);
}

void Stage::fileActiveChanged() {
    if (openFile_.isActive()) {
        onFileActivated();
    } else {
        onFileDeactivated();
    }
}

void Stage::onFileActivated() {
    if (!tool().activate(*this)) setToolNow(fallbackTool_);
}

void Stage::onFileDeactivated() {
    tool().deactivate();
}

bool Stage::handleAction(const shortcuts::ShortcutAction& action) {
    if (action.name() == "crash") throw KavoException("User-initiated crash", true);
    if (action.name() == "cycle-hover") {
        if (!pointerOverStage_) return false;
        hoverCycle_ = std::max(hoverCycle_ + 1, 1);
        updateHover();
        return true;
    }
    if (action.name() != "cancel") return false;
    if (environment_.accelerateCaptureJournalEntry) environment_.accelerateCaptureJournalEntry();
    if (!soloItems_.value()) return false;
    SoloSet soloed = *soloItems_.value();
    solo(std::nullopt);
    selection_.selectMultiple(std::vector<SelectableItem*>(soloed.begin(), soloed.end()));
    setTool(fallbackTool_);
    return true;
}

// ---- Viewports and delegates ----

void Stage::setActiveViewport(StageViewport* viewport) {
    activeViewport_.setValue(viewport);
    if (viewport != nullptr) lastActiveViewport_.setValue(viewport);
}

StageDelegate* Stage::delegate() const {
    auto all = delegates_.snapshot();
    return all.empty() ? nullptr : all.front();
}

// ---- Frames ----

void Stage::markNeedsAdvance() {
    if (needsAdvance_) return;
    needsAdvance_ = true;
    if (environment_.requestAdvance) environment_.requestAdvance();
}

void Stage::advance(double elapsedSeconds) {
    debounceAll();
    markNeedsRedraw();
    needsAdvance_ = false;
    advancers_.walk([&](Advancer& advancer) {
        if (advancer.advance(elapsedSeconds)) needsAdvance_ = true;
    });
    if (StageViewport* viewport = activeViewport()) {
        easeView(*viewport, elapsedSeconds);
    } else {
        tool().stageTransformChangeComplete();
    }
    releaseRetired();
}

void Stage::markNeedsRedraw() {
    delegates_.walk([](StageDelegate& d) {
        if (d.isAttached()) d.requestRepaint();
    });
}

void Stage::themeChanged() {
    debounce(themeChangedCallback_);
}

// ---- Suppressions ----

namespace {

// The restore of one suppression level; a stage that is gone restores nothing.
core::RestoreCallback stageRestore(const std::shared_ptr<bool>& life, std::function<bool()> body) {
    std::weak_ptr<bool> weak = life;
    return core::RestoreCallback([weak, body = std::move(body)] {
        return !weak.expired() && body();
    });
}

}  // namespace

core::RestoreCallback Stage::hideHandles() {
    ++handlesHiddenCount_;
    handlesHidden_.setValue(true);
    return stageRestore(life_, [this] { return restoreHandles(); });
}

bool Stage::restoreHandles() {
    --handlesHiddenCount_;
    if (handlesHiddenCount_ == 0) handlesHidden_.setValue(false);
    return handlesHiddenCount_ == 0;
}

core::RestoreCallback Stage::suppressSelection() {
    ++selectionSuppression_;
    return stageRestore(life_, [this] { return restoreSelection(); });
}

bool Stage::restoreSelection() {
    --selectionSuppression_;
    return selectionSuppression_ == 0;
}

core::RestoreCallback Stage::hideSelection() {
    ++hiddenSelectionCount_;
    ++selectionSuppression_;
    return stageRestore(life_, [this] {
        restoreSelection();
        return --hiddenSelectionCount_ == 0;
    });
}

core::RestoreCallback Stage::hideSelectionBounds() {
    ++selectionBoundsHideCount_;
    markNeedsRedraw();
    return stageRestore(life_, [this] { return restoreSelectionBounds(); });
}

bool Stage::restoreSelectionBounds() {
    --selectionBoundsHideCount_;
    markNeedsRedraw();
    return selectionBoundsHideCount_ == 0;
}

core::RestoreCallback Stage::hideSelectionChrome() {
    ++selectionChromeHideCount_;
    auto bounds = std::make_shared<core::RestoreCallback>(hideSelectionBounds());
    auto handles = std::make_shared<core::RestoreCallback>(hideHandles());
    markNeedsRedraw();
    return stageRestore(life_, [this, bounds, handles] {
        --selectionChromeHideCount_;
        bounds->restore();
        handles->restore();
        markNeedsRedraw();
        return selectionChromeHideCount_ == 0;
    });
}

core::RestoreCallback Stage::suppressBoundsUpdate() {
    ++boundsUpdateSuppression_;
    return stageRestore(life_, [this] {
        if (--boundsUpdateSuppression_ != 0) return false;
        auto pending = std::move(deferredBounds_);
        deferredBounds_.clear();
        for (auto& [item, update] : pending) update();
        return true;
    });
}

void Stage::hideSelectionBoundingBoxes(bool alsoHandles) {
    if (!pendingSelectionRestore_) pendingSelectionRestore_ = hideSelection();
    if (alsoHandles && !pendingHandlesRestore_) pendingHandlesRestore_ = hideHandles();
    debounce(showBoundingBoxesCallback_, std::chrono::milliseconds(800));
}

void Stage::showBoundingBoxes() {
    auto selection = std::exchange(pendingSelectionRestore_, std::nullopt);
    auto handles = std::exchange(pendingHandlesRestore_, std::nullopt);
    if (selection) selection->restore();
    if (handles) handles->restore();
    markNeedsRedraw();
}

void Stage::deferBoundsUpdate(StageItem& item, std::function<void()> update) {
    if (boundsUpdateSuppression_ > 0) {
        deferredBounds_[&item] = std::move(update);
    } else {
        update();
    }
}

bool Stage::toolHidesSelectionChrome() const {
    if (!tool_.value()->hidesSelectionChrome()) return false;
    bool setting = environment_.hideChromeWhileDrawing == nullptr ||
                   environment_.hideChromeWhileDrawing->value();
    return setting && openFile_.editorModeNotifier.value() == EditorMode::design;
}

void Stage::hideChromeSettingChanged() {
    if (tool_.value()->hidesSelectionChrome()) markNeedsRedraw();
}

bool Stage::showSelection() const {
    return !cursorHidden_ && hiddenSelectionCount_ == 0 && !toolHidesSelectionChrome();
}

bool Stage::showSelectionBounds() const {
    return selectionBoundsHideCount_ == 0 && !toolHidesSelectionChrome();
}

void Stage::hideCursor() {
    cursorHidden_ = true;
    markNeedsRedraw();
}

void Stage::showCursor() {
    cursorHidden_ = false;
    markNeedsRedraw();
}

// ---- Drawing ----

bool Stage::featureFlag(std::string_view name) const {
    return environment_.featureFlag && environment_.featureFlag(name);
}

bool Stage::isPlaying() const {
    return environment_.isPlaying && environment_.isPlaying();
}

double Stage::guideOpacity() const {
    if (!featureFlag("ENABLE_GUIDE_LAYERS") || !environment_.guideOpacity) return 1;
    return environment_.guideOpacity();
}

std::vector<StageDrawPass> Stage::guideDimmed(StageItem& item, std::vector<StageDrawPass> passes) {
    double opacity = guideOpacity();
    if (opacity == 1 || item.isGuideItem() || !item.isGuide()) return passes;
    for (StageDrawPass& pass : passes) {
        if (pass.drawsNothing()) continue;
        pass.render = [inner = std::move(pass.render), opacity](native::Renderer& renderer,
                                                                const StageDrawPass& p) {
            renderer.save();
            renderer.modulateOpacity(opacity);
            inner(renderer, p);
            renderer.restore();
        };
    }
    return passes;
}

native::Color Stage::backgroundColor(StageViewport& /*viewport*/) {
    if (environment_.themeColor) {
        if (auto color = environment_.themeColor("stageBackground")) return *color;
    }
    return kStageBackgroundFallback;
}

native::RenderPaint& Stage::boundsRenderPaint(native::Factory& factory) {
    auto& paint = boundsPaints_[&factory];
    if (!paint) {
        paint = factory.makePaint();
        paint->setStyle(native::PaintingStyle::stroke);
        paint->setThickness(1);
        paint->setColor(kStageBlue);
    }
    return *paint;
}

void Stage::prepDraw(StageViewport& viewport) {
    viewport.updateInverse();
}

void Stage::prepItemDraw(StageItem& item, StageViewport& viewport) {
    if (isItemOutOfSpace(item, &viewport)) return;
    if (item.isVisible(&viewport)) {
        for (StageDrawPass& pass : guideDimmed(item, item.drawPasses(viewport))) {
            drawPasses_.push_back(std::move(pass));
        }
        return;
    }
    auto* hideable = dynamic_cast<HideableStageItem*>(&item);
    bool suppressedByPlayback = hideable != nullptr && hideable->hiddenInFinalPlayback() &&
                                isPlaying() && viewport.hasOption(ViewportOption::showFinalPlayback);
    if (item.isHiddenAsGuide(&viewport) || !item.isShownSelected() || !item.shouldDrawBounds() ||
        selectionBoundsHideCount_ != 0 || toolHidesSelectionChrome() || !item.obb() ||
        suppressedByPlayback) {
        return;
    }
    drawPasses_.push_back(
        {false, 10,
         [&item](native::Renderer& r, const StageDrawPass& p) { item.renderBounds(r, p); },
         &viewport});
}

void Stage::collectPasses(StageViewport& viewport) {
    drawPasses_.clear();
    prepareDraw(viewport);
    prepDraw(viewport);
    tree_.query(stageVisibleWorld(viewport), [&](int, StageItem* item) {
        prepItemDraw(*item, viewport);
        return true;
    });
    for (StageDrawPass& pass : pixelGrid().drawPasses(viewport)) {
        drawPasses_.push_back(std::move(pass));
    }
    appendOverlayPasses(viewport, drawPasses_);
}

PixelGrid& Stage::pixelGrid() {
    if (!pixelGrid_) pixelGrid_ = std::make_unique<PixelGrid>();
    return *pixelGrid_;
}

void Stage::viewportDisposed(StageViewport& viewport) {
    pathCaches_.walk([&](ViewportPathCache& cache) { cache.releaseViewport(viewport); });
    backgroundPaths_.erase(&viewport);
    if (pixelGrid_) pixelGrid_->releaseViewport(viewport);
}

void Stage::drawPasses(native::Renderer& renderer, StageViewport& viewport) {
    collectPasses(viewport);
    renderer.save();
    renderer.transform(viewport.viewTransform());
    runPasses(renderer, viewport);
}

void Stage::runPasses(native::Renderer& renderer, StageViewport& viewport) {
    for (StageDrawPass& pass : tool().drawPasses(viewport)) drawPasses_.push_back(std::move(pass));
    for (const StageDrawPass& pass : extraDrawPasses_) drawPasses_.push_back(pass);
    std::sort(drawPasses_.begin(), drawPasses_.end(),
              [](const StageDrawPass& a, const StageDrawPass& b) { return a.order < b.order; });
    // Starts in world space, under the view transform the caller applied.
    bool inWorld = true;
    for (const StageDrawPass& pass : drawPasses_) {
        if (pass.drawsNothing()) continue;
        if (pass.inWorldSpace != inWorld) {
            if (pass.inWorldSpace) {
                renderer.save();
                renderer.transform(viewport.viewTransform());
            } else {
                renderer.restore();
            }
            inWorld = pass.inWorldSpace;
        }
        pass.render(renderer, pass);
    }
    if (inWorld) renderer.restore();
}

void Stage::drawKavoRenderer(native::RenderTexture& texture, native::Vec2D offset,
                             native::Vec2D size, StageViewport& viewport, native::Vec2D panelSize,
                             double devicePixelRatio, bool clip) {
    double tw = static_cast<double>(texture.width());
    double th = static_cast<double>(texture.height());
    double scaleX = 1, scaleY = 1;
    if (tw > 0 && th > 0 && panelSize.x > 0 && panelSize.y > 0) {
        scaleX = tw / panelSize.x;
        scaleY = th / panelSize.y;
    }
    const native::Rect viewRect{offset.x * scaleX, offset.y * scaleY, (offset.x + size.x) * scaleX,
                                (offset.y + size.y) * scaleY};
    if (holdsDrawing() && hasDrawn_) return;
    devicePixelRatio_ = devicePixelRatio;
    std::unique_ptr<native::FFIKavoRenderer> renderer = texture.makeRenderer();
    if (!renderer) return;
    native::Factory& factory = renderer->factory();

    renderer->save();
    if (clip && !holdsDrawing()) renderer->clipRect(viewRect);
    FactoryPath& background = backgroundPaths_[&viewport];
    if (!background.path || background.factory != &factory) {
        background.path = factory.makePath();
        background.factory = &factory;
    }
    auto& paint = backgroundPaints_[&factory];
    if (!paint) paint = factory.makePaint();
    paint->setStyle(native::PaintingStyle::fill);
    paint->setColor(backgroundColor(viewport));
    background.path->reset();
    background.path->addRect(viewRect);
    renderer->drawPath(*background.path, *paint);
    if (holdsDrawing() || viewport.width() == 0 || viewport.height() == 0) {
        renderer->restore();
        return;
    }

    renderer->transform(native::Mat2D(scaleX, 0, 0, scaleY, offset.x * scaleX, offset.y * scaleY));
    drawPasses(*renderer, viewport);
    renderer->restore();
    hasDrawn_ = true;
}

std::unique_ptr<native::TreskRendererFFI> Stage::makeCanvasRenderer(
    std::shared_ptr<native::TreskCanvas> canvas) {
    return native::makeTreskRenderer(std::move(canvas));
}

void Stage::draw(QPainter& painter, native::Vec2D offset, native::Vec2D size,
                 StageViewport& viewport) {
    painter.save();
    const QRectF rect(offset.x, offset.y, size.x, size.y);
    QPainterPath clipPath;
    clipPath.addRoundedRect(rect, canvasCornerRadius(), canvasCornerRadius());
    painter.setClipPath(clipPath, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, QColor::fromRgba(backgroundColor(viewport)));
    if (size.x > 0 && size.y > 0) {
        painter.translate(offset.x, offset.y);
        auto canvas = std::make_shared<native::TreskCanvas>(painter);
        auto renderer = makeCanvasRenderer(canvas);
        if (renderer) {
            drawPasses(*renderer, viewport);
            renderer->dispose();
        }
    }
    painter.restore();
}

// ---- Life cycle ----

void Stage::wipe() {
    if (advancers_.isWalking() || pathCaches_.isWalking() || tree_.isWalking()) {
        throw std::logic_error("The stage was wiped while it walked its items");
    }
    clearDebounce();
    // The timed hide of the selection would never end once its debounce is gone.
    if (pendingSelectionRestore_ || pendingHandlesRestore_) showBoundingBoxes();
    soloItems_.setValue(nullptr);
    drawPasses_.clear();
    extraDrawPasses_.clear();
    tree_.all([](int, StageItem* item) { item->proxyId_ = -1; });
    pathCaches_.walk([](ViewportPathCache& cache) { cache.releaseAllViewports(); });
    pathCaches_.clear();
    // A wiped item is not advanced any more.
    advancers_.clear();
    tree_.clear();
    deferredBounds_.clear();
    pressedItem_ = nullptr;
    pendingDeselectItem_ = nullptr;
    pendingKeyItem_ = nullptr;
    lastClickItem_ = nullptr;
    setHoverItem(nullptr);
    dragAborted_ = true;
    for (auto& entry : owned_) retired_.insert(std::move(entry));
    owned_.clear();
}

void Stage::dispose() {
    if (disposed_) return;
    subscriptions_.clear();
    keyItemSubscription_ = {};
    backgroundPaths_.clear();
    backgroundPaints_.clear();
    pixelGrid_.reset();
    advancers_.clear();
    pathCaches_.clear();
    drawPasses_.clear();
    deactivateTool(tool());
    openFile_.removeActionHandler(this);
    cancelDebounce(themeChangedCallback_);
    // Items may outlive the stage, but never in the selection it shares with the file.
    for (StageItem* item : tree_.toList()) selection_.forget(*item);
    wipe();
    disposed_ = true;
    releaseRetired();
    boundsPaints_.clear();
}

}  // namespace kavo::editor
