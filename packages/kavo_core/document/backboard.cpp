#include "kavo_core/document/backboard.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/assets/asset.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"

namespace kavo::model {

Backboard::Backboard()
    : mainArtboardGone_(core::makeRemovedCallback([this] { followMainArtboard(); })) {}

Backboard::~Backboard() { stopWatchingMainArtboard(); }

void Backboard::stopWatchingMainArtboard() {
    if (auto watched = std::exchange(mainWatched_, {}).lock()) watched->cancelWhenRemoved(mainArtboardGone_);
}

Artboard* Backboard::activeArtboard() const { return activeArtboard_.lock().get(); }
Artboard* Backboard::mainArtboard() const { return mainArtboard_.lock().get(); }

void Backboard::setActiveArtboard(Artboard* artboard) {
    setActiveArtboardId(artboard == nullptr ? core::Id::zero : artboard->id());
}

void Backboard::setMainArtboard(Artboard* artboard) {
    setMainArtboardId(artboard == nullptr ? core::Id::zero : artboard->id());
}

std::shared_ptr<Artboard> Backboard::resolveArtboard(const core::Id& id) const {
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    if (file == nullptr || id == core::Id::zero) return nullptr;
    return file->resolve<Artboard>(id);
}

void Backboard::activeArtboardIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto artboard = resolveArtboard(to);
    if (artboard == activeArtboard_.lock()) return;
    activeArtboard_ = artboard;
    // An id that names no artboard is not kept.
    setActiveArtboardId(artboard ? artboard->id() : core::Id::zero);
    if (artboard) artboard->addDirt(ComponentDirt::bindings | ComponentDirt::paint);
    activeArtboardChanged_.notify();
}

void Backboard::mainArtboardIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    followMainArtboard();
}

// Resolves the main artboard again from its id; when the artboard goes away
// the same runs, so a replacement with that id is picked up.
void Backboard::followMainArtboard() {
    stopWatchingMainArtboard();
    auto artboard = resolveArtboard(mainArtboardId());
    mainArtboard_ = artboard;
    if (artboard) {
        artboard->whenRemoved(mainArtboardGone_);
        mainWatched_ = artboard;
        artboard->addDirt(ComponentDirt::paint);
    }
    mainArtboardNotifier_.notify();
}

void Backboard::shaderOutputFlagsChanged(int64_t /*from*/, int64_t to) {
    if ((to & (16 | 64)) == 0) return;
    const int64_t normalised = ((to & 16) != 0 ? (to | 8) : to) & ~int64_t{16 | 64};
    setShaderOutputFlags(normalised);
}

void Backboard::guideOpacityChanged(double /*from*/, double to) {
    const double clamped = std::clamp(to, 0.0, 1.0);
    if (clamped != to) setGuideOpacity(clamped);
}

TreeSortMode Backboard::sortModeAt(int shift) const {
    const auto index = (treeFlags() >> shift) & 0x3;
    // 3 names no mode; read it as the first.
    return index > 2 ? TreeSortMode::custom : static_cast<TreeSortMode>(index);
}

void Backboard::setSortModeAt(int shift, TreeSortMode mode) {
    const int64_t mask = int64_t{0x3} << shift;
    setTreeFlags((treeFlags() & ~mask) | (static_cast<int64_t>(mode) << shift));
}

void Backboard::setAnimationPanelFilters(int filters) {
    const int64_t mask = int64_t{0xF} << 7;
    setTreeFlags((treeFlags() & ~mask) | ((static_cast<int64_t>(filters) & 0xF) << 7));
}

void Backboard::setCreateNameBasedDataBind(bool value) {
    setDataBindOptionsFlags((dataBindOptionsFlags() & ~int64_t{0x3}) | (value ? 1 : 2));
}

fractional::FractionalIndex AssetList::orderOf(Asset* const& asset) const { return asset->order(); }

void AssetList::setOrderOf(Asset*& asset, const fractional::FractionalIndex& order) {
    asset->setOrder(order);
}

void Backboard::onAdded() {
    guideOpacityChanged(guideOpacity(), guideOpacity());
    // Assets that arrived before the backboard join its list now.
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    if (file == nullptr) return;
    bool joined = false;
    for (const auto& asset : file->objectsOfType<Asset>()) {
        const auto& listed = assets_.values();
        if (std::find(listed.begin(), listed.end(), asset.get()) != listed.end()) continue;
        assets_.add(asset.get());
        joined = true;
    }
    if (joined) markAssetOrderDirty();
}

// ---- Assets ----

bool Backboard::internalAddAsset(Asset& asset) {
    const auto& listed = assets_.values();
    if (std::find(listed.begin(), listed.end(), &asset) != listed.end()) return false;
    assets_.add(&asset);
    markAssetOrderDirty();
    return true;
}

bool Backboard::internalRemoveAsset(Asset& asset) {
    if (!assets_.remove(&asset)) return false;
    markAssetOrderDirty();
    return true;
}

void Backboard::markAssetOrderDirty() {
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    if (file == nullptr) return;
    // Replayed and received changes bring their own orders: only sort then.
    if (file->isApplyingJournalEntry()) {
        assets_.sortFractional();
        assetsNotifier_.notify();
        return;
    }
    // Inside a batch, or while an addition completes, the placement joins the
    // changes the caller captures.
    orderAssets(!file->isBatching() && !file->isCompletingChanges());
}

void Backboard::orderAssets(bool capture) {
    const bool allPlaced = assets_.validateFractional();
    if (!allPlaced && capture) context().captureJournalEntry();
    assets_.sortFractional();
    assetsNotifier_.notify();
}

// ---- Expanded rows ----

namespace {

core::IdList backboardIdsWith(const core::IdList& list, const core::Id& id) {
    core::IdList result = list;
    if (std::find(result.begin(), result.end(), id) == result.end()) result.push_back(id);
    return result;
}

core::IdList backboardIdsWithout(const core::IdList& list, const core::Id& id) {
    core::IdList result = list;
    std::erase(result, id);
    return result;
}

}  // namespace

void Backboard::addExpandedAsset(const core::Id& id) { setExpandedAssets(backboardIdsWith(expandedAssets(), id)); }
void Backboard::removeExpandedAsset(const core::Id& id) {
    setExpandedAssets(backboardIdsWithout(expandedAssets(), id));
}
void Backboard::addExpandedDataComponent(const core::Id& id) {
    setExpandedDataComponents(backboardIdsWith(expandedDataComponents(), id));
}
void Backboard::removeExpandedDataComponent(const core::Id& id) {
    setExpandedDataComponents(backboardIdsWithout(expandedDataComponents(), id));
}
void Backboard::addExpandedSpace(const core::Id& id) { setExpandedSpaces(backboardIdsWith(expandedSpaces(), id)); }
void Backboard::removeExpandedSpace(const core::Id& id) {
    setExpandedSpaces(backboardIdsWithout(expandedSpaces(), id));
}

// ---- Decoded settings ----

KeyFrameInterpolation Backboard::defaultInterpolation() const {
    const auto index = defaultInterpolationType();
    if (index < 0 || index > 5) return KeyFrameInterpolation::linear;
    return static_cast<KeyFrameInterpolation>(index);
}

void Backboard::setDefaultInterpolation(KeyFrameInterpolation value) {
    setDefaultInterpolationType(static_cast<int64_t>(value));
}

KeyFrameInterpolator* Backboard::defaultInterpolator() const {
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    if (file == nullptr) return nullptr;
    return file->resolve<KeyFrameInterpolator>(defaultInterpolatorId()).get();
}

void Backboard::setDefaultInterpolator(KeyFrameInterpolator* interpolator) {
    setDefaultInterpolatorId(interpolator == nullptr ? core::Id::zero : interpolator->id());
}

WasmSimd Backboard::wasmSimd() const {
    const auto index = wasmSimdValue();
    return index < 0 || index > 2 ? WasmSimd::on : static_cast<WasmSimd>(index);
}

DebugLevel Backboard::debugLevel() const {
    const auto index = debugLevelValue();
    return index < 0 || index > 2 ? DebugLevel::none : static_cast<DebugLevel>(index);
}

OptimizationLevel Backboard::optimizationLevel() const {
    const auto index = optimizationLevelValue();
    return index < 0 || index > 2 ? OptimizationLevel::none : static_cast<OptimizationLevel>(index);
}

SrgbColor Backboard::color() const {
    const auto value = static_cast<uint32_t>(editorMode() != 0 ? animateColorValue() : colorValue());
    auto channel = [value](int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; };
    return {channel(24), channel(16), channel(8), channel(0)};
}

// ---- Notifying hooks ----

void Backboard::treeFlagsChanged(int64_t, int64_t) { treeFlagsNotifier_.notify(); }
void Backboard::scriptPanelFlagsChanged(int64_t, int64_t) { scriptPanelNotifier_.notify(); }
void Backboard::motionPathsEnabledChanged(bool, bool) { motionPathsNotifier_.notify(); }
void Backboard::dependencyGraphStateChanged(int64_t, int64_t) { dependencyGraphNotifier_.notify(); }
void Backboard::defaultInterpolationTypeChanged(int64_t, int64_t) {
    defaultInterpolationNotifier_.notify();
}
void Backboard::defaultInterpolatorIdChanged(const core::Id&, const core::Id&) {
    defaultInterpolationNotifier_.notify();
}
void Backboard::collapseTextStylesChanged(bool, bool) { collapseTextStylesNotifier_.notify(); }
void Backboard::dataBindDesignActiveChanged(bool, bool) { dataBindDesignNotifier_.notify(); }
void Backboard::assetPanelFiltersChanged(int64_t, int64_t) { panelFiltersNotifier_.notify(); }
void Backboard::dataPanelFiltersChanged(int64_t, int64_t) { panelFiltersNotifier_.notify(); }
void Backboard::hierarchyPanelFiltersChanged(int64_t, int64_t) { panelFiltersNotifier_.notify(); }
void Backboard::dataBindOptionsFlagsChanged(int64_t, int64_t) { dataBindOptionsNotifier_.notify(); }
void Backboard::layoutTransformMigratedChanged(bool, bool) {
    layoutTransformMigratedNotifier_.notify();
}
void Backboard::expandedSpacesChanged(const core::IdList&, const core::IdList&) {
    expandedSpacesNotifier_.notify();
}

}  // namespace kavo::model
