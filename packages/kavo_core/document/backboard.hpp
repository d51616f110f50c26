#pragma once

#include <cstdint>
#include <memory>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/animation/key_frame_interpolation.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/backboard_base.hpp"

namespace kavo::model {

class Artboard;
class Asset;
class KeyFrameInterpolator;

enum class TreeSortMode { custom, source, dataValues };
enum class EditorMode { design, animate };
enum class WasmSimd { off, on, relaxed };
enum class OptimizationLevel { none, medium, max };
enum class DebugLevel { none, medium, max };

// A canvas colour with each channel from 0 to 1.
struct SrgbColor {
    double alpha = 1;
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const SrgbColor&, const SrgbColor&) = default;
};

// The document's assets in the order their own `order` property gives; the
// list does not own them.
class AssetList : public fractional::FractionallyIndexedList<Asset*> {
public:
    fractional::FractionalIndex orderOf(Asset* const& asset) const override;
    void setOrderOf(Asset*& asset, const fractional::FractionalIndex& order) override;
};

// The document-wide settings object: main and active artboard, the packed
// panel and tree settings, canvas switches. One per document.
class Backboard : public BackboardBase {
public:
    Backboard();
    ~Backboard() override;

    // Null until the id resolves to an artboard of the backboard's document.
    Artboard* activeArtboard() const;
    Artboard* mainArtboard() const;
    void setActiveArtboard(Artboard* artboard);
    void setMainArtboard(Artboard* artboard);
    Notifier& activeArtboardChanged() { return activeArtboardChanged_; }
    Notifier& mainArtboardNotifier() { return mainArtboardNotifier_; }
    Notifier& assetsNotifier() { return assetsNotifier_; }
    Notifier& panelFiltersNotifier() { return panelFiltersNotifier_; }
    Notifier& treeFlagsNotifier() { return treeFlagsNotifier_; }
    Notifier& motionPathsNotifier() { return motionPathsNotifier_; }
    // Fired by whoever adds or removes a tag of the file.
    Notifier& tagsNotifier() { return tagsNotifier_; }
    Notifier& dependencyGraphNotifier() { return dependencyGraphNotifier_; }
    Notifier& defaultInterpolationNotifier() { return defaultInterpolationNotifier_; }
    Notifier& collapseTextStylesNotifier() { return collapseTextStylesNotifier_; }
    Notifier& dataBindDesignNotifier() { return dataBindDesignNotifier_; }
    Notifier& dataBindOptionsNotifier() { return dataBindOptionsNotifier_; }
    // Fired by the operations that turn artboards into components or back.
    Notifier& componentsNotifier() { return componentsNotifier_; }
    Notifier& scriptPanelNotifier() { return scriptPanelNotifier_; }
    Notifier& layoutTransformMigratedNotifier() { return layoutTransformMigratedNotifier_; }
    Notifier& expandedSpacesNotifier() { return expandedSpacesNotifier_; }

    // Clamps a guide opacity stored out of range; run once the backboard has
    // joined its document.
    void onAdded();

    // ---- Assets ----
    const AssetList& assets() const { return assets_; }
    // False when the asset is listed already.
    bool internalAddAsset(Asset& asset);
    bool internalRemoveAsset(Asset& asset);
    // Gives unplaced assets an order after the last one (captured as a journal
    // entry unless a batch is open), sorts the list and fires assetsNotifier.
    void markAssetOrderDirty();

    // ---- Expanded rows (the stored lists as insertion-ordered sets) ----
    void addExpandedAsset(const core::Id& id);
    void removeExpandedAsset(const core::Id& id);
    void addExpandedDataComponent(const core::Id& id);
    void removeExpandedDataComponent(const core::Id& id);
    void addExpandedSpace(const core::Id& id);
    void removeExpandedSpace(const core::Id& id);

    // ---- Decoded settings ----
    // A stored index above 5 reads as linear.
    KeyFrameInterpolation defaultInterpolation() const;
    void setDefaultInterpolation(KeyFrameInterpolation value);
    // Null when the id resolves to no interpolator of the backboard's document.
    KeyFrameInterpolator* defaultInterpolator() const;
    void setDefaultInterpolator(KeyFrameInterpolator* interpolator);
    // A stored index outside 0-2 reads as on.
    WasmSimd wasmSimd() const;
    void setWasmSimd(WasmSimd value) { setWasmSimdValue(static_cast<int64_t>(value)); }
    // A stored index above 2 reads as none.
    DebugLevel debugLevel() const;
    OptimizationLevel optimizationLevel() const;
    void setDebugLevel(DebugLevel value) { setDebugLevelValue(static_cast<int64_t>(value)); }
    void setOptimizationLevel(OptimizationLevel value) {
        setOptimizationLevelValue(static_cast<int64_t>(value));
    }
    // The canvas colour of the current editor mode (EditorMode by editorMode).
    SrgbColor color() const;

    // treeFlags: bits 0-1, 2-3 and 5-6 are sort modes, 7-10 animation panel
    // filters, 11 private instance properties.
    TreeSortMode assetTreeMode() const { return sortModeAt(0); }
    TreeSortMode dataTreeMode() const { return sortModeAt(2); }
    TreeSortMode animationTreeMode() const { return sortModeAt(5); }
    void setAssetTreeMode(TreeSortMode mode) { setSortModeAt(0, mode); }
    void setDataTreeMode(TreeSortMode mode) { setSortModeAt(2, mode); }
    void setAnimationTreeMode(TreeSortMode mode) { setSortModeAt(5, mode); }
    int animationPanelFilters() const { return static_cast<int>((treeFlags() >> 7) & 0xF); }
    void setAnimationPanelFilters(int filters);
    bool showPrivateInstanceProperties() const { return bitOf(treeFlags(), 11); }
    void setShowPrivateInstanceProperties(bool value) { setTreeFlags(withBit(treeFlags(), 11, value)); }

    // dependencyGraphState: one bit per kind of link shown.
    bool depGraphShowParentChild() const { return bitOf(dependencyGraphState(), 0); }
    bool depGraphShowDrawOrder() const { return bitOf(dependencyGraphState(), 1); }
    bool depGraphShowConstraints() const { return bitOf(dependencyGraphState(), 2); }
    bool depGraphShowBones() const { return bitOf(dependencyGraphState(), 3); }
    bool depGraphShowClips() const { return bitOf(dependencyGraphState(), 4); }
    bool depGraphShowDataBinds() const { return bitOf(dependencyGraphState(), 5); }
    bool depGraphShowConditions() const { return bitOf(dependencyGraphState(), 6); }
    bool depGraphShowListeners() const { return bitOf(dependencyGraphState(), 7); }
    bool depGraphShowBlend() const { return bitOf(dependencyGraphState(), 8); }
    bool depGraphShowEvents() const { return bitOf(dependencyGraphState(), 9); }
    bool depGraphShowGuideComponents() const { return bitOf(dependencyGraphState(), 10); }
    void setDepGraphShowParentChild(bool value) { setDepGraphBit(0, value); }
    void setDepGraphShowDrawOrder(bool value) { setDepGraphBit(1, value); }
    void setDepGraphShowConstraints(bool value) { setDepGraphBit(2, value); }
    void setDepGraphShowBones(bool value) { setDepGraphBit(3, value); }
    void setDepGraphShowClips(bool value) { setDepGraphBit(4, value); }
    void setDepGraphShowDataBinds(bool value) { setDepGraphBit(5, value); }
    void setDepGraphShowConditions(bool value) { setDepGraphBit(6, value); }
    void setDepGraphShowListeners(bool value) { setDepGraphBit(7, value); }
    void setDepGraphShowBlend(bool value) { setDepGraphBit(8, value); }
    void setDepGraphShowEvents(bool value) { setDepGraphBit(9, value); }
    void setDepGraphShowGuideComponents(bool value) { setDepGraphBit(10, value); }

    bool clearConsoleOnPlay() const { return bitOf(scriptPanelFlags(), 0); }
    void setClearConsoleOnPlay(bool value) { setScriptPanelFlags(withBit(scriptPanelFlags(), 0, value)); }

    // dataBindOptionsFlags bits 0-1: 0 follows the workspace, 1 on, 2 off.
    bool createNameBasedDataBind() const { return bitOf(dataBindOptionsFlags(), 0); }
    bool overridesWorkspaceDataBindRelative() const { return (dataBindOptionsFlags() & 0x3) != 0; }
    void setCreateNameBasedDataBind(bool value);

protected:
    void activeArtboardIdChanged(const core::Id& from, const core::Id& to) override;
    void mainArtboardIdChanged(const core::Id& from, const core::Id& to) override;
    void shaderOutputFlagsChanged(int64_t from, int64_t to) override;
    void guideOpacityChanged(double from, double to) override;
    void treeFlagsChanged(int64_t from, int64_t to) override;
    void scriptPanelFlagsChanged(int64_t from, int64_t to) override;
    void motionPathsEnabledChanged(bool from, bool to) override;
    void dependencyGraphStateChanged(int64_t from, int64_t to) override;
    void defaultInterpolationTypeChanged(int64_t from, int64_t to) override;
    void defaultInterpolatorIdChanged(const core::Id& from, const core::Id& to) override;
    void collapseTextStylesChanged(bool from, bool to) override;
    void dataBindDesignActiveChanged(bool from, bool to) override;
    void assetPanelFiltersChanged(int64_t from, int64_t to) override;
    void dataPanelFiltersChanged(int64_t from, int64_t to) override;
    void hierarchyPanelFiltersChanged(int64_t from, int64_t to) override;
    void dataBindOptionsFlagsChanged(int64_t from, int64_t to) override;
    void layoutTransformMigratedChanged(bool from, bool to) override;
    void expandedSpacesChanged(const core::IdList& from, const core::IdList& to) override;

private:
    static bool bitOf(int64_t word, int bit) { return ((word >> bit) & 1) != 0; }
    static int64_t withBit(int64_t word, int bit, bool value) {
        return value ? (word | (int64_t{1} << bit)) : (word & ~(int64_t{1} << bit));
    }
    TreeSortMode sortModeAt(int shift) const;
    void setSortModeAt(int shift, TreeSortMode mode);
    void setDepGraphBit(int bit, bool value) { setDependencyGraphState(withBit(dependencyGraphState(), bit, value)); }
    std::shared_ptr<Artboard> resolveArtboard(const core::Id& id) const;
    void followMainArtboard();
    void stopWatchingMainArtboard();
    void orderAssets(bool capture);

    std::weak_ptr<Artboard> activeArtboard_;
    std::weak_ptr<Artboard> mainArtboard_;
    std::weak_ptr<Artboard> mainWatched_;
    core::RemovedCallbackRef mainArtboardGone_;
    AssetList assets_;
    Notifier activeArtboardChanged_;
    Notifier mainArtboardNotifier_;
    Notifier assetsNotifier_;
    Notifier panelFiltersNotifier_;
    Notifier treeFlagsNotifier_;
    Notifier motionPathsNotifier_;
    Notifier tagsNotifier_;
    Notifier dependencyGraphNotifier_;
    Notifier defaultInterpolationNotifier_;
    Notifier collapseTextStylesNotifier_;
    Notifier dataBindDesignNotifier_;
    Notifier dataBindOptionsNotifier_;
    Notifier componentsNotifier_;
    Notifier scriptPanelNotifier_;
    Notifier layoutTransformMigratedNotifier_;
    Notifier expandedSpacesNotifier_;
};

}  // namespace kavo::model
