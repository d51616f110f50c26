#include "kavo_core/document/backboard.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"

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

}  // namespace kavo::model
