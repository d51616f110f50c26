#pragma once

#include <memory>

#include "kavo_core/generated/bindable_property_view_model_base.hpp"

namespace kavo::model {

class ViewModelInstance;

// Holds the instance its bind last delivered, besides its id.
class BindablePropertyViewModel : public BindablePropertyViewModelBase {
public:
    std::shared_ptr<ViewModelInstance> currentInstance() const { return currentInstance_.lock(); }
    void setCurrentInstance(const std::shared_ptr<ViewModelInstance>& instance) {
        currentInstance_ = instance;
    }
    // The instance the effective id names, or none.
    std::shared_ptr<ViewModelInstance> referencedInstance() const;

private:
    std::weak_ptr<ViewModelInstance> currentInstance_;
};

}  // namespace kavo::model
