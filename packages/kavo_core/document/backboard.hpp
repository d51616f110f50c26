#pragma once

#include <cstdint>
#include <memory>

#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/backboard_base.hpp"

namespace kavo::model {

class Artboard;

enum class TreeSortMode { custom, source, dataValues };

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

    std::weak_ptr<Artboard> activeArtboard_;
    std::weak_ptr<Artboard> mainArtboard_;
    std::weak_ptr<Artboard> mainWatched_;
    core::RemovedCallbackRef mainArtboardGone_;
    Notifier activeArtboardChanged_;
    Notifier mainArtboardNotifier_;
};

}  // namespace kavo::model
