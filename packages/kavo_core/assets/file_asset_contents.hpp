#pragma once

#include <memory>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/file_asset_contents_base.hpp"

namespace kavo::model {

class FileAsset;

// The bytes of a file asset carried inside a document or a runtime file.
class FileAssetContents : public FileAssetContentsBase, public DocumentHooks {
public:
    FileAssetContents() = default;
    // Contents made for an export: in the asset's context but never added.
    static std::shared_ptr<FileAssetContents> fromAsset(FileAsset* asset);

    FileAsset* asset() const;
    void onAddedDirty() override;

private:
    std::weak_ptr<core::Core> asset_;
};

}  // namespace kavo::model
