#include "kavo_core/assets/file_asset.hpp"

#include <algorithm>
#include <sstream>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/store/core_context.hpp"
#include "core/store/no_op_context.hpp"
#include "kavo_core/assets/file_asset_contents.hpp"
#include "kavo_core/component/container_component.hpp"
#include "kavo_core/generated/library_asset.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& fileAssetLog() { return utilities::Logger::get("FileAsset"); }

// Separators and control characters would let an archive entry leave the
// folder it is unpacked into.
bool isUnsafeFilenameByte(unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; }

// Far more levels than any real asset tree has.
constexpr std::size_t assetAncestorLimit = 4096;

bool hasCoreType(const core::Core& object, core::TypeKey key) {
    const auto* model = dynamic_cast<const ModelObject*>(&object);
    if (model == nullptr) return false;
    const auto types = model->coreTypes();
    return std::find(types.begin(), types.end(), key) != types.end();
}

}  // namespace

// ---- Referencer role ----

FileAsset* FileAssetReferencer::heldAsset() const {
    return static_cast<FileAsset*>(asset_.lock().get());
}

void FileAssetReferencer::setAsset(FileAsset* asset, bool changeId) {
    FileAsset* held = heldAsset();
    if (held == asset) return;
    if (held != nullptr) held->unregisterFileAssetReferencer(*this);
    asset_ = asset != nullptr ? asset->weak_from_this() : std::weak_ptr<core::Core>();
    if (asset != nullptr) asset->registerFileAssetReferencer(*this);
    if (changeId) writeAssetId(asset != nullptr ? asset->id() : core::Id());
    if (asset != nullptr) heldAssetChanged();
}

void FileAssetReferencer::releaseAsset() {
    if (FileAsset* held = heldAsset()) held->unregisterFileAssetReferencer(*this);
    asset_.reset();
}

FileAsset* FileAssetReferencer::fileAssetNamed(const core::Id& id) {
    auto* context = referencerObject().nullableContext();
    return context != nullptr ? context->resolve<FileAsset>(id).get() : nullptr;
}

// ---- FileAsset ----

ExportType FileAsset::exportType() const { return storedEnum<ExportType>(exportTypeValue(), 3); }

void FileAsset::setExportType(ExportType type) { setExportTypeValue(static_cast<int64_t>(type)); }

std::string FileAsset::uniqueFilename() const {
    std::string stem = name();
    if (auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    for (char& c : stem) {
        if (isUnsafeFilenameByte(static_cast<unsigned char>(c))) c = '_';
    }
    return stem + "-" + std::to_string(assetId()) + "." + fileExtension();
}

std::unique_ptr<AssetAttributes> FileAsset::attributesFromBytes(std::span<const uint8_t> /*bytes*/) {
    return nullptr;
}

void FileAsset::updateParsedAttributes(const AssetAttributes& /*attributes*/) { updateState(); }

void FileAsset::registerFileAssetReferencer(FileAssetReferencer& referencer) {
    referencers_.push_back(referencer.referencerObject().weak_from_this());
}

void FileAsset::unregisterFileAssetReferencer(const FileAssetReferencer& referencer) {
    std::erase_if(referencers_, [&](const std::weak_ptr<core::Core>& entry) {
        auto held = entry.lock();
        return held == nullptr || dynamic_cast<FileAssetReferencer*>(held.get()) == &referencer;
    });
}

std::vector<std::shared_ptr<core::Core>> FileAsset::registeredReferencers() {
    std::vector<std::shared_ptr<core::Core>> alive;
    std::erase_if(referencers_, [&](const std::weak_ptr<core::Core>& entry) {
        auto held = entry.lock();
        if (dynamic_cast<FileAssetReferencer*>(held.get()) == nullptr) return true;
        alive.push_back(std::move(held));
        return false;
    });
    return alive;
}

std::vector<std::shared_ptr<core::Core>> FileAsset::referencersWhere(
    const std::function<bool(FileAssetReferencer&)>& accepts) const {
    std::vector<std::shared_ptr<core::Core>> found;
    auto* context = nullableContext();
    if (context == nullptr) return found;
    for (const auto& [objectId, object] : context->objects()) {
        auto* referencer = dynamic_cast<FileAssetReferencer*>(object.get());
        if (referencer != nullptr && accepts(*referencer)) found.push_back(object);
    }
    return found;
}

std::vector<std::shared_ptr<core::Core>> FileAsset::references() const {
    return referencersWhere(
        [this](FileAssetReferencer& referencer) { return referencer.referencedAssetId() == id(); });
}

std::vector<Asset*> assetAncestors(const Asset& asset) {
    std::vector<Asset*> chain;
    std::unordered_set<const Asset*> seen{&asset};
    for (Asset* step = asset.parent(); step != nullptr; step = step->parent()) {
        if (!seen.insert(step).second || chain.size() >= assetAncestorLimit) {
            fileAssetLog().warning("Asset parents of " + asset.id().toString() +
                                   " form a cycle at " + step->id().toString());
            break;
        }
        chain.push_back(step);
    }
    return chain;
}

LibraryAsset* FileAsset::parentLibrary() const {
    if (nullableContext() == nullptr) return nullptr;
    for (Asset* ancestor : assetAncestors(*this)) {
        if (auto* library = dynamic_cast<LibraryAsset*>(ancestor)) return library;
    }
    return nullptr;
}

void FileAsset::removeUses() {
    auto& context = this->context();
    const bool replaying = context.isApplyingJournalEntry();
    const bool keepsUses = hasCoreType(*this, 529) || dynamic_cast<LibraryAsset*>(this) != nullptr;
    if (replaying && keepsUses) return;
    if (!replaying) {
        // Id holders: view-model asset values, bindable asset properties,
        // transition id comparators. Collected first, then changed.
        struct Holder {
            core::TypeKey type;
            core::PropertyKey key;
        };
        for (const Holder holder : {Holder{586, 824}, Holder{588, 823}, Holder{601, 653}}) {
            std::vector<std::shared_ptr<core::Core>> matching;
            for (const auto& [objectId, object] : context.objects()) {
                if (!hasCoreType(*object, holder.type)) continue;
                auto* model = static_cast<ModelObject*>(object.get());
                if (model->getProperty(holder.key) == core::CoreValue(id())) matching.push_back(object);
            }
            for (const auto& object : matching) {
                static_cast<ModelObject&>(*object).setPropertyCore(holder.key, core::CoreValue(core::Id()));
            }
        }
    }
    std::vector<std::shared_ptr<core::Core>> doomed;
    std::unordered_set<const core::Core*> collected;
    for (const auto& object : references()) {
        auto* referencer = dynamic_cast<FileAssetReferencer*>(object.get());
        if (referencer->outlivesAsset()) {
            referencer->setAsset(nullptr);
            continue;
        }
        if (collected.insert(object.get()).second) doomed.push_back(object);
        if (auto* container = dynamic_cast<ContainerComponent*>(object.get())) {
            container->forAll([&](Component& below) {
                if (collected.insert(&below).second) doomed.push_back(below.shared_from_this());
                return true;
            });
        }
    }
    for (const auto& object : doomed) {
        if (context.isHolding(*object)) context.removeObject(*object);
    }
}

void FileAsset::onRemoved() {
    removeUses();
    FileAssetBase::onRemoved();
}

std::string FileAsset::toString() const {
    std::ostringstream out;
    out << "FileAsset(id: " << id().toString() << ", name: " << name() << ", assetId: " << assetId()
        << ", state: " << assetStateName(state()) << ")";
    return out.str();
}

std::shared_ptr<FileAsset> makeDetachedAsset(std::shared_ptr<FileAsset> asset, const core::Id& id) {
    // The asset goes before its context.
    struct Detached {
        std::unique_ptr<core::NoOpContext> context = std::make_unique<core::NoOpContext>();
        std::shared_ptr<FileAsset> asset;
    };
    auto detached = std::make_shared<Detached>();
    asset->setId(id);
    asset->setContext(detached->context.get());
    detached->asset = std::move(asset);
    return {detached, detached->asset.get()};
}

// ---- FileAssetContents ----

std::shared_ptr<FileAssetContents> FileAssetContents::fromAsset(FileAsset* asset) {
    auto contents = std::make_shared<FileAssetContents>();
    contents->asset_ = asset != nullptr ? asset->weak_from_this() : std::weak_ptr<core::Core>();
    if (asset != nullptr) {
        contents->setContext(asset->nullableContext());
        contents->setAssetId(asset->id());
    }
    return contents;
}

FileAsset* FileAssetContents::asset() const {
    return dynamic_cast<FileAsset*>(asset_.lock().get());
}

void FileAssetContents::onAddedDirty() {
    auto* context = nullableContext();
    auto found = context != nullptr ? context->resolve<FileAsset>(assetId()) : nullptr;
    asset_ = found;
}

}  // namespace kavo::model
