// Objects a library asset brings into the document: each holds the library
// asset it came from and goes when that asset is removed.
#pragma once

#include "kavo_core/assets/file_asset_user.hpp"
#include "kavo_core/generated/library_artboard_base.hpp"
#include "kavo_core/generated/library_asset.hpp"
#include "kavo_core/generated/library_code_file_base.hpp"
#include "kavo_core/generated/library_data_enum_base.hpp"

namespace kavo::model {

template <class Base>
class LibraryUser : public FileAssetUser<Base, LibraryAsset> {
public:
    core::Id referencedAssetId() const override { return Base::assetId(); }
    core::PropertyKey assetIdPropertyKey() const override { return Base::assetIdPropertyKey; }

protected:
    void assetIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) override {
        this->attachNamedAsset();
    }
    void writeAssetId(const core::Id& id) override { Base::setAssetId(id); }
};

class LibraryArtboard : public LibraryUser<LibraryArtboardBase> {};
class LibraryDataEnum : public LibraryUser<LibraryDataEnumBase> {};
class LibraryCodeFile : public LibraryUser<LibraryCodeFileBase> {};

}  // namespace kavo::model
