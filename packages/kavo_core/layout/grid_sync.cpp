#include "kavo_core/layout/grid_sync.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "kavo_core/animation/stored_enum.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_node_provider.hpp"
#include "kavo_native/layout/layout_bindings.hpp"

namespace kavo::model {

namespace {

constexpr native::LayoutGridTrack kGridAutoTrack{};
constexpr native::LayoutGridTrack kGridFlexibleTrack{native::LayoutGridTrackType::fr, 1,
                                                     native::LayoutGridTrackType::auto_,
                                                     native::LayoutGridTrackType::auto_, 0};
constexpr std::array<native::LayoutGridCollection, 4> kGridCollections{
    native::LayoutGridCollection::templateColumns, native::LayoutGridCollection::templateRows,
    native::LayoutGridCollection::autoColumns, native::LayoutGridCollection::autoRows};

native::LayoutJustify gridJustifyAt(int64_t position) {
    return storedEnum<native::LayoutJustify>(position, LayoutEnumCount::justify);
}

native::LayoutGridTrackType gridTrackTypeOf(GridTrackSizeType type) {
    return static_cast<native::LayoutGridTrackType>(type);
}

}  // namespace

// ---- GridTrack ----

LayoutComponent* GridTrack::layoutComponent() const {
    return dynamic_cast<LayoutComponent*>(parent());
}

GridTrackSizeType GridTrack::sizeType() const {
    return storedEnum<GridTrackSizeType>(trackType(), 4);
}

GridTrackSizeType GridTrack::maxSizeType() const {
    return trackMaxType() == 0 ? GridTrackSizeType::auto_
                               : storedEnum<GridTrackSizeType>(trackMaxType() - 1, 4);
}

native::LayoutGridTrack GridTrack::toLayoutGridTrack() const {
    if (hasMax()) {
        return {native::LayoutGridTrackType::minmax, trackValue(), gridTrackTypeOf(sizeType()),
                gridTrackTypeOf(maxSizeType()), trackMaxValue()};
    }
    if (sizeType() == GridTrackSizeType::auto_) return kGridAutoTrack;
    return {gridTrackTypeOf(sizeType()), trackValue(), native::LayoutGridTrackType::auto_,
            native::LayoutGridTrackType::auto_, 0};
}

std::string GridTrack::defaultName() const {
    const auto* layout = layoutComponent();
    if (layout == nullptr) return "Track";
    static constexpr std::array<const char*, 4> prefixes{"C", "R", "AC", "AR"};
    const int64_t own = collection();
    int position = 1;
    for (const Component* child : layout->children()) {
        if (child == this) break;
        const auto* track = dynamic_cast<const GridTrack*>(child);
        if (track != nullptr && track->collection() == own) ++position;
    }
    const char* prefix = own >= 0 && own < 4 ? prefixes[static_cast<std::size_t>(own)] : "C";
    return prefix + std::to_string(position);
}

bool GridTrack::validate() { return GridTrackBase::validate() && layoutComponent() != nullptr; }

void GridTrack::onAdded() {
    GridTrackBase::onAdded();
    trackChanged();
}

void GridTrack::onRemoved() {
    GridTrackBase::onRemoved();
    trackChanged();
}

void GridTrack::childOrderChanged(const fractional::FractionalIndex& from,
                                  const fractional::FractionalIndex& to) {
    GridTrackBase::childOrderChanged(from, to);
    trackChanged();
}

void GridTrack::trackChanged() {
    if (auto* layout = layoutComponent()) {
        layout->markLayoutStyleDirty();
        layout->markLayoutNodeDirty();
    }
}

// ---- GridItemPlacement ----

GridItemPlacement* GridItemPlacement::from(const Component* component) {
    const auto* container = dynamic_cast<const ContainerComponent*>(component);
    if (container == nullptr) return nullptr;
    for (Component* child : container->children()) {
        if (child->coreType() == GridItemPlacement::typeKey) {
            return dynamic_cast<GridItemPlacement*>(child);
        }
    }
    return nullptr;
}

void GridItemPlacement::applyPlacementStyle(native::LayoutStyleFFI& style,
                                            const LayoutSyncContext& context) {
    if (context.parentIsStack || !context.parentIsGridLike) return;
    applyGridItemPlacement(style, gridColumn(), gridColumnSpan(), gridRow(), gridRowSpan());
}

void GridItemPlacement::onAdded() {
    GridItemPlacementBase::onAdded();
    if (auto* provider = layoutProviderForComponent(parent())) provider->addLayoutStyleApplier(*this);
    markOwnerDirty();
}

void GridItemPlacement::onRemoved() {
    if (auto* provider = layoutProviderForComponent(parent())) {
        provider->removeLayoutStyleApplier(*this);
    }
    markOwnerDirty();
    GridItemPlacementBase::onRemoved();
}

void GridItemPlacement::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    GridItemPlacementBase::parentChanged(from, to);
    if (auto* provider = layoutProviderForComponent(from)) provider->removeLayoutStyleApplier(*this);
    if (auto* provider = layoutProviderForComponent(to)) provider->addLayoutStyleApplier(*this);
}

void GridItemPlacement::markOwnerDirty() {
    if (auto* provider = layoutProviderForComponent(parent())) provider->markLayoutNodeDirty();
}

// ---- Writing the native style ----

void syncGridContainerStyle(native::LayoutStyleFFI& style, const Component& component,
                            int64_t justifyItems) {
    std::array<std::vector<native::LayoutGridTrack>, 4> lists;
    if (const auto* container = dynamic_cast<const ContainerComponent*>(&component)) {
        for (const Component* child : container->children()) {
            if (child->coreType() != GridTrack::typeKey) continue;
            const auto* track = dynamic_cast<const GridTrack*>(child);
            const int64_t collection = track != nullptr ? track->collection() : 4;
            if (collection < 0 || collection >= 4) continue;
            lists[static_cast<std::size_t>(collection)].push_back(track->toLayoutGridTrack());
        }
    }
    for (std::size_t i = 0; i < kGridCollections.size(); ++i) {
        style.setGridTracks(kGridCollections[i], lists[i]);
    }
    style.justifyItems(gridJustifyAt(justifyItems));
}

void syncStackContainerStyle(native::LayoutStyleFFI& style, int64_t justifyItems) {
    const std::vector<native::LayoutGridTrack> single{kGridFlexibleTrack};
    const std::vector<native::LayoutGridTrack> none;
    style.setGridTracks(native::LayoutGridCollection::templateColumns, single);
    style.setGridTracks(native::LayoutGridCollection::templateRows, single);
    style.setGridTracks(native::LayoutGridCollection::autoColumns, none);
    style.setGridTracks(native::LayoutGridCollection::autoRows, none);
    style.justifyItems(gridJustifyAt(justifyItems));
}

void syncGridItemCell(native::LayoutStyleFFI& style, bool parentIsStack) {
    const native::LayoutGridLine first{native::LayoutGridLineType::lineIndex, 1};
    const native::LayoutGridLine automatic{};
    style.setGridLine(native::LayoutGridLinePosition::columnStart, parentIsStack ? first : automatic);
    style.setGridLine(native::LayoutGridLinePosition::columnEnd, automatic);
    style.setGridLine(native::LayoutGridLinePosition::rowStart, parentIsStack ? first : automatic);
    style.setGridLine(native::LayoutGridLinePosition::rowEnd, automatic);
}

void syncGridItemJustifySelf(native::LayoutStyleFFI& style, int64_t parentJustifyItems,
                             bool widthIsHug, int64_t justifySelf, bool parentIsStack) {
    constexpr int64_t justifyAuto = 6, justifyStretch = 7;
    int64_t value = justifySelf;
    if (!parentIsStack && widthIsHug) {
        const int64_t resolved = justifySelf == justifyAuto ? parentJustifyItems : justifySelf;
        if (resolved == justifyStretch) value = 0;
    }
    style.justifySelf(gridJustifyAt(value));
}

native::LayoutGridLine gridStartLine(int64_t n) {
    if (n == 0) return {};
    // The engine clamps lines far tighter; this only keeps the value an int.
    const int64_t line = std::clamp<int64_t>(n > 0 ? n : n - 1, -(1 << 20), 1 << 20);
    return {native::LayoutGridLineType::lineIndex, static_cast<int>(line)};
}

void applyGridItemPlacement(native::LayoutStyleFFI& style, int64_t column, int64_t columnSpan,
                            int64_t row, int64_t rowSpan) {
    const auto spanLine = [](int64_t span) {
        return span >= 2 ? native::LayoutGridLine{native::LayoutGridLineType::span,
                                                  static_cast<int>(std::min<int64_t>(span, 1 << 20))}
                         : native::LayoutGridLine{};
    };
    style.setGridLine(native::LayoutGridLinePosition::columnStart, gridStartLine(column));
    style.setGridLine(native::LayoutGridLinePosition::columnEnd, spanLine(columnSpan));
    style.setGridLine(native::LayoutGridLinePosition::rowStart, gridStartLine(row));
    style.setGridLine(native::LayoutGridLinePosition::rowEnd, spanLine(rowSpan));
}

}  // namespace kavo::model
