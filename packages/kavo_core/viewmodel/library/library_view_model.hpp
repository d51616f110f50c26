#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/generated/library_view_model_base.hpp"

namespace kavo::model {

class LibraryViewModel;

// The library asset a library view model belongs to, as far as this side
// needs it: the view models it has cached by component id.
class LibraryViewModelAsset {
public:
    virtual ~LibraryViewModelAsset() = default;
    virtual std::shared_ptr<LibraryViewModel> cachedViewModel(const core::Id& componentId) const = 0;
};

// A view model copied from a library: takes only library properties, and is
// valid only with its asset and with every enum property's enum present.
class LibraryViewModel : public LibraryViewModelBase {
public:
    std::shared_ptr<LibraryViewModelAsset> asset() const { return asset_.lock(); }
    void setAsset(const std::shared_ptr<LibraryViewModelAsset>& asset) { asset_ = asset; }

    bool validate() override;
    bool internalCheckValidDefinition() override;
    void internalAddProperty(const PropertyRef& property) override;
    // Attaches a library property made from the library's data under the
    // add operation of its kind; false for a kind with none.
    bool addPropertyToInstances(const PropertyRef& property,
                                const std::optional<core::Id>& referencedComponentId = std::nullopt);
    std::vector<PropertyRef> dependentLibraryComponents() const;

private:
    std::weak_ptr<LibraryViewModelAsset> asset_;
};

}  // namespace kavo::model
