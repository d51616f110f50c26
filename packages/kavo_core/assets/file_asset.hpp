// An asset backed by a file the backend stores, and the role of the objects
// that use one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kavo_core/assets/asset.hpp"
#include "kavo_core/generated/file_asset_base.hpp"

namespace kavo::model {

class FileAsset;
class LibraryAsset;

// The attribute object the backend's analysis (or a local measurement)
// gives; read with the JSON attribute readers, which throw FormatException.
using AssetAttributes = nlohmann::json;

// An object that uses a file asset: it stores the asset's id in one id
// property and holds the asset itself weakly beside it. The id property is
// the source of truth; the held asset is only its cache.
class FileAssetReferencer {
public:
    virtual ~FileAssetReferencer() = default;

    // Null when none is held or the held one is gone.
    FileAsset* heldAsset() const;
    // Registers with the new asset (unregistering from the old) and, with
    // changeId, writes its id (or the empty id) through the public setter.
    void setAsset(FileAsset* asset, bool changeId = true);
    // The effective id (bound, else stored) and its property's key.
    virtual core::Id referencedAssetId() const = 0;
    virtual core::PropertyKey assetIdPropertyKey() const = 0;
    virtual core::Core& referencerObject() = 0;
    // Audio events and text styles only lose their asset when it goes; every
    // other kind goes with it.
    virtual bool outlivesAsset() const { return false; }

protected:
    // Runs after a new asset was registered with.
    virtual void heldAssetChanged() {}
    virtual void writeAssetId(const core::Id& id) = 0;
    // Drops the held asset without touching the id (removal of the user).
    void releaseAsset();
    // The file asset the id names in the referencer's context; null for none.
    FileAsset* fileAssetNamed(const core::Id& id);

private:
    std::weak_ptr<core::Core> asset_;
};

class FileAsset : public FileAssetBase {
public:
    ExportType exportType() const;
    void setExportType(ExportType type);
    // The archive entry name for a referenced export: the name without its
    // extension, "-", the backend number, ".", fileExtension. Separators and
    // control characters of the name become "_".
    std::string uniqueFilename() const;

    virtual std::string fileExtension() const { return "bin"; }
    // Takes the file's bytes; kinds decode them into their transient
    // content. False when nothing could be decoded of them.
    virtual bool decode(std::span<const uint8_t> bytes) {
        (void)bytes;
        return true;
    }
    virtual void updateState() {}
    virtual bool isAnalyzed() const { return false; }
    virtual bool canDraw() const { return false; }
    // Null when the kind cannot measure its own bytes.
    virtual std::unique_ptr<AssetAttributes> attributesFromBytes(std::span<const uint8_t> bytes);
    virtual void updateParsedAttributes(const AssetAttributes& attributes);
    // What a runtime file writes in the asset's place; null for the asset itself.
    virtual std::shared_ptr<FileAsset> exportProxy() const { return nullptr; }

    // ---- Users ----
    void registerFileAssetReferencer(FileAssetReferencer& referencer);
    void unregisterFileAssetReferencer(const FileAssetReferencer& referencer);
    // The registered users still alive, in registration order, held for the
    // caller's walk; dead entries are pruned on the way.
    std::vector<std::shared_ptr<core::Core>> registeredReferencers();
    // Every user of the document whose referenced id is this asset's id.
    virtual std::vector<std::shared_ptr<core::Core>> references() const;

    // The nearest library among the ancestors; a parent cycle ends the walk.
    LibraryAsset* parentLibrary() const;

    void onRemoved() override;
    std::string toString() const override;

protected:
    // Ends every use of the asset (the file-asset removal steps).
    void removeUses();
    // The users of the document the predicate accepts.
    std::vector<std::shared_ptr<core::Core>> referencersWhere(
        const std::function<bool(FileAssetReferencer&)>& accepts) const;

private:
    std::vector<std::weak_ptr<core::Core>> referencers_;
};

// A stand-alone asset of kind T in a no-op context of its own that lives as
// long as the asset: what an export writes in place of a kind without a
// runtime form. It keeps the given id.
std::shared_ptr<FileAsset> makeDetachedAsset(std::shared_ptr<FileAsset> asset, const core::Id& id);

// The ancestors of an asset by parentId, nearest first, at most `limit`
// long; a cycle (two collaborators moving folders into each other) ends the
// walk and is logged once per walk.
std::vector<Asset*> assetAncestors(const Asset& asset);

}  // namespace kavo::model
