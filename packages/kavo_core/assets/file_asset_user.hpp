// The referencer role for kinds that only hold their asset: they find it
// when they join a document or their id changes, and let go of it when they
// leave. Each kind names its id property and its id-change hook.
#pragma once

#include <stdexcept>

#include "kavo_core/assets/file_asset.hpp"

namespace kavo::model {

template <class Base, class Kind>
class FileAssetUser : public Base, public FileAssetReferencer {
public:
    // The held asset while it is of the kind, else null.
    Kind* asset() const { return dynamic_cast<Kind*>(heldAsset()); }
    // Any other kind is refused with a type error, and nothing changes.
    void setAsset(FileAsset* value) {
        if (value != nullptr && dynamic_cast<Kind*>(value) == nullptr) {
            throw std::invalid_argument("the asset is not of the kind this object uses");
        }
        FileAssetReferencer::setAsset(value);
    }

    core::Core& referencerObject() override { return *this; }

    void onAdded() override {
        Base::onAdded();
        attachNamedAsset();
    }
    void onRemoved() override {
        Base::onRemoved();
        releaseAsset();
    }

protected:
    // The id names an asset of the kind, or not yet one: an unresolved id
    // stays as it is.
    void attachNamedAsset() {
        Kind* found = dynamic_cast<Kind*>(fileAssetNamed(referencedAssetId()));
        FileAssetReferencer::setAsset(found, found != nullptr);
    }
};

}  // namespace kavo::model
