#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/store/core.hpp"

namespace kavo::model {

class ViewModelInstance;
class ViewModelInstanceValue;

// The chain a bind resolves its source against: a view-model instance and the
// context it sits in. Values are held by the document; a context only links
// them, holds no subscriptions and needs no disposal. Lookups walk the links
// in a loop, innermost first, so a long chain costs no stack.
class DataContext : public std::enable_shared_from_this<DataContext> {
public:
    DataContext(std::shared_ptr<core::Core> viewModelInstance, std::shared_ptr<DataContext> parent)
        : viewModelInstance_(std::move(viewModelInstance)), parent_(std::move(parent)) {}
    // Releases the links it alone holds one by one, not by recursion.
    ~DataContext();
    DataContext(const DataContext&) = delete;
    DataContext& operator=(const DataContext&) = delete;
    const std::shared_ptr<core::Core>& viewModelInstance() const { return viewModelInstance_; }
    const std::shared_ptr<DataContext>& parent() const { return parent_; }
    // Only a nested artboard relinks the outermost link of its override chain.
    void setParent(std::shared_ptr<DataContext> parent) { parent_ = std::move(parent); }

    // The last instance is searched first; null for an empty list.
    static std::shared_ptr<DataContext> fromInstances(
        const std::vector<std::shared_ptr<ViewModelInstance>>& instances);

    std::shared_ptr<ViewModelInstance> getViewModelInstance(const core::IdList& path) const;
    std::shared_ptr<ViewModelInstance> getRelativeViewModelInstance(const core::IdList& path) const;
    std::shared_ptr<ViewModelInstanceValue> getViewModelProperty(const core::IdList& path) const;
    std::shared_ptr<ViewModelInstanceValue> getRelativeViewModelProperty(
        const core::IdList& path) const;

private:
    std::shared_ptr<core::Core> viewModelInstance_;
    std::shared_ptr<DataContext> parent_;
};

}  // namespace kavo::model
