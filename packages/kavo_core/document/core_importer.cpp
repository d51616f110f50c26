#include "kavo_core/document/core_importer.hpp"

#include "kavo_core/data_bind/data_bind.hpp"

namespace kavo::model {

void CoreImporter::bindDataBind(DataBind& dataBind) const {
    if (object_) dataBind.setTargetId(object_->id());
}

}  // namespace kavo::model
