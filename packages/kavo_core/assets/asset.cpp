#include "kavo_core/assets/asset.hpp"

#include <algorithm>
#include <array>

#include "core/store/core_context.hpp"
#include "kavo_core/assets/folder.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

std::string_view assetStateName(AssetState state) {
    static constexpr std::array<std::string_view, 7> names{
        "added", "uploaded", "analyzed", "ready", "error", "replace", "pending"};
    return names[static_cast<std::size_t>(state)];
}

Asset* Asset::parent() const {
    auto* context = nullableContext();
    if (context == nullptr || parentId().isZero()) return nullptr;
    return context->resolve<Asset>(parentId()).get();
}

void Asset::setParent(Asset* value) {
    if (value != nullptr && parent() == value) return;
    setParentId(value != nullptr ? value->id() : core::Id());
}

Backboard* Asset::backboard() const {
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    return file != nullptr && file->hasBackboard() ? &file->backboard() : nullptr;
}

ExportBehavior Asset::exportBehavior() const {
    return storedEnum<ExportBehavior>(exportFlags() & 3, 3);
}

void Asset::setExportBehavior(ExportBehavior behavior) {
    setExportFlags((exportFlags() & ~int64_t{3}) | (static_cast<int64_t>(behavior) & 3));
}

bool Asset::validate() {
    if (parentId().isZero()) return true;
    auto* context = nullableContext();
    return context != nullptr && context->resolve(parentId()) != nullptr;
}

void Asset::onAdded() {
    if (auto* board = backboard()) board->internalAddAsset(*this);
}

void Asset::onRemoved() {
    AssetBase::onRemoved();
    if (auto* board = backboard()) {
        if (std::find(board->expandedAssets().begin(), board->expandedAssets().end(), id()) !=
            board->expandedAssets().end()) {
            board->removeExpandedAsset(id());
        }
        board->internalRemoveAsset(*this);
    }
}

void Asset::orderChanged(const fractional::FractionalIndex& /*from*/,
                         const fractional::FractionalIndex& /*to*/) {
    if (auto* board = backboard()) board->markAssetOrderDirty();
}

void Folder::prependChild(Asset& asset) {
    // The folder's members are the assets naming it as parent.
    std::optional<fractional::FractionalIndex> first;
    if (auto* context = nullableContext()) {
        for (const auto& member : context->objectsOfType<Asset>()) {
            if (member.get() == &asset || member->parentId() != id()) continue;
            if (!member->order().isValid()) continue;
            if (!first || member->order() < *first) first = member->order();
        }
    }
    asset.setOrder(fractional::FractionalIndex::between(fractional::FractionalIndex::min(),
                                                        first.value_or(fractional::FractionalIndex::max())));
    asset.setParentId(id());
}

}  // namespace kavo::model
