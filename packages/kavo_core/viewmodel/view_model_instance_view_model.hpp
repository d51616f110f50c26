#pragma once

#include <memory>

#include "kavo_core/data_bind/data_values/data_type.hpp"
#include "kavo_core/generated/view_model_instance_view_model_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class ViewModelInstance;

// A slot holding another instance, by id (bound, else stored); during
// playback the instance it stands for may be swapped.
class ViewModelInstanceViewModel : public ViewModelInstanceViewModelBase {
public:
    static constexpr DataType dataType = DataType::viewModel;

    // The instance the bound-else-stored id names, or none.
    std::shared_ptr<ViewModelInstance> referencedInstance() const;
    std::shared_ptr<ViewModelInstance> playbackInstance() const { return playbackInstance_.lock(); }
    void setPlaybackInstance(const std::shared_ptr<ViewModelInstance>& instance);
    void updateViewModel(const std::shared_ptr<ViewModelInstance>& instance);
    utilities::ChangeNotifier& playbackInstanceNotifier() { return playbackInstanceNotifier_; }

    using ViewModelInstanceValue::advanced;
    void advanced(VisitedInstances& visited) override;
    using ViewModelInstanceValue::duplicate;
    std::shared_ptr<ViewModelInstanceValue> duplicate(const core::Id& instanceId, bool recursive,
                                                      bool sendsToCoop,
                                                      InstanceCopies& copies) override;

private:
    std::weak_ptr<ViewModelInstance> playbackInstance_;
    utilities::ChangeNotifier playbackInstanceNotifier_;
};

}  // namespace kavo::model
