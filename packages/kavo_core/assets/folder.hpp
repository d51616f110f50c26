#pragma once

#include "kavo_core/assets/asset.hpp"
#include "kavo_core/generated/folder_base.hpp"

namespace kavo::model {

// A folder of the asset tree. Membership is each member's parentId.
class Folder : public FolderBase {
public:
    // Places the asset first in this folder: an order before the first child
    // (1/2 without children) and this folder as its parent, both journaled.
    void prependChild(Asset& asset);
};

}  // namespace kavo::model
