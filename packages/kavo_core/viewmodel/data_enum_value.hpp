#pragma once

#include <memory>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/data_enum_value_base.hpp"

namespace kavo::model {

class DataEnum;

// One named value of an enum. When it is deleted every stored reference to
// it is cleared, unless the deletion came from outside (a peer, a sync, a
// load): the sender clears its own references and sends those changes.
class DataEnumValue : public DataEnumValueBase, public DocumentHooks {
public:
    std::shared_ptr<DataEnum> enumProperty() const;

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void keyChanged(const std::string& from, const std::string& to) override;
    void orderChanged(const fractional::FractionalIndex& from,
                      const fractional::FractionalIndex& to) override;

private:
    void notifyEnumChanged() const;
    void clearReferences() const;
};

}  // namespace kavo::model
