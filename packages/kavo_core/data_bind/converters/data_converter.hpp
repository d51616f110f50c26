#pragma once

#include <memory>
#include <vector>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/data_bind/data_values/data_type.hpp"
#include "kavo_core/generated/data_converter_base.hpp"
#include "utilities/observable/change_notifier.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::model {

class DataBind;
class DataContext;
class DataValue;

// Changes the value a bind carries between its source and its target. Values
// pass by shared pointer: a converter that leaves a value alone hands the same
// one on. The binds of the converter's own settings are listed here; the
// current bind is the one that last bound it, and hears its dirt.
class DataConverter : public DataConverterBase, public DocumentHooks {
public:
    DataConverter();
    ~DataConverter() override;

    virtual std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                               DataBind* dataBind);
    // Kinds without a reverse hand the value back unchanged.
    virtual std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                                      DataBind* dataBind);
    virtual bool advance(double /*elapsedSeconds*/) { return false; }
    virtual void reset() {}
    // Applies pending changes of the converter's own bound settings.
    virtual void update();
    virtual void bindFromContext(DataContext* dataContext, DataBind* dataBind);

    virtual DataType outputType() const;
    virtual std::vector<DataType> inputTypes() const;
    virtual bool accepts(DataType type) const;
    virtual bool isValid() { return true; }
    const utilities::ValueNotifier<bool>& validity() const { return validity_; }
    utilities::ValueNotifier<bool>& validity() { return validity_; }
    utilities::ChangeNotifier& changes() { return changes_; }

    void markConverterDirty();
    DataBind* currentBind() const { return currentBind_.lock().get(); }
    const std::vector<std::shared_ptr<DataBind>>& dataBinds() const { return dataBinds_; }
    void addDataBind(const std::shared_ptr<DataBind>& bind);
    void removeDataBind(const DataBind& bind);

    // A private copy with copies of the binds of its settings; never added to
    // the document, it shares the document context of this converter.
    std::shared_ptr<DataConverter> cloneConverter() const;

protected:
    // An edited setting: whoever runs a copy of the converter makes it again.
    void settingChanged() {
        changes_.notifyListeners();
        markConverterDirty();
    }
    // Kinds with parts or references copy them into a fresh clone.
    virtual void cloneParts(DataConverter& /*copy*/) const {}
    void setValidity(bool valid) { validity_.setValue(valid); }
    void orderChanged(const fractional::FractionalIndex& from,
                      const fractional::FractionalIndex& to) override;

private:
    std::vector<std::shared_ptr<DataBind>> dataBinds_;
    std::vector<utilities::Subscription> bindChanges_;
    std::weak_ptr<DataBind> currentBind_;
    utilities::ValueNotifier<bool> validity_{true};
    utilities::ChangeNotifier changes_;
};

}  // namespace kavo::model
