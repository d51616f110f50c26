#pragma once

#include <memory>
#include <string>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/data_bind/data_bind.hpp"
#include "kavo_core/generated/formula_token_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class DataConverterFormula;

// One token of a formula; the formula lists its tokens by order.
class FormulaToken : public FormulaTokenBase, public DocumentHooks, public DataBindHolder {
public:
    std::shared_ptr<DataConverterFormula> formula() const { return formula_.lock(); }
    void setFormula(const std::shared_ptr<DataConverterFormula>& formula) { formula_ = formula; }
    utilities::ChangeNotifier& changes() { return changes_; }
    DataBind* dataBind() const { return bind_.get(); }
    // The token as the diagnostic text shows it.
    virtual std::string formulaText() const { return {}; }
    // Applies pending dirt of the token's bind.
    void update();

    void holdDataBind(const std::shared_ptr<DataBind>& bind) override { bind_ = bind; }
    void releaseDataBind(const DataBind& bind) override {
        if (bind_.get() == &bind) bind_.reset();
    }
    void dataBindDirtied() override;

    void onAddedDirty() override;
    void onAdded() override { changes_.notifyListeners(); }
    void onRemoved() override;

protected:
    void formulaIdChanged(const core::Id& from, const core::Id& to) override;
    void markFormulaDirty() const;

private:
    std::shared_ptr<DataConverterFormula> resolveFormula() const;

    std::weak_ptr<DataConverterFormula> formula_;
    std::shared_ptr<DataBind> bind_;
    utilities::ChangeNotifier changes_;
};

}  // namespace kavo::model
