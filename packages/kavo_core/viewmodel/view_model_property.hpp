#pragma once

#include <memory>
#include <string>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/view_model_property_base.hpp"

namespace kavo::model {

class DataEnum;
class ViewModel;

enum class ViewModelPropertyDirection { none, input, output, both };

// One typed slot of a view model; its values live in the instances. Joins
// its view model's list when added and leaves it, with its values, when
// removed.
class ViewModelProperty : public ViewModelPropertyBase, public DocumentHooks {
public:
    std::shared_ptr<ViewModel> viewModel() const;

    ViewModelPropertyDirection direction() const;
    void setDirection(ViewModelPropertyDirection direction);
    bool isInput() const;
    bool isOutput() const;
    // Clear the input (or output) flag, keeping the other.
    void setInput();
    void setOutput();
    const std::string& effectiveName() const { return displayName().empty() ? name() : displayName(); }

    bool validate() override;
    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void viewModelIdChanged(const core::Id& from, const core::Id& to) override;
    void propertyOrderChanged(const fractional::FractionalIndex& from,
                              const fractional::FractionalIndex& to) override;
    void nameChanged(const std::string& from, const std::string& to) override;
    void nameChanged(int64_t from, int64_t to) override;
    void tellViewModelChildChanged() const;
};

}  // namespace kavo::model
