#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kavo_core/generated/view_model_instance_value_base.hpp"

namespace kavo::model {

class ViewModelInstance;
class ViewModelProperty;

// What follows a value: binds, converters, listeners, lists.
class ViewModelValueDependent {
public:
    virtual ~ViewModelValueDependent() = default;
    virtual void addDirt(int64_t dirt) = 0;
};

// A state-machine layer that consumed a change of a value this frame.
class ViewModelLayerController {
public:
    virtual ~ViewModelLayerController() = default;
};

// The instances one walk over nested instances has entered; a file or a
// peer may nest instances in a loop, so each is entered once.
using VisitedInstances = std::unordered_set<const ViewModelInstance*>;
// The copies one recursive duplicate made, by source: an instance reached
// again is not copied twice, the copy is pointed at instead.
using InstanceCopies = std::unordered_map<const ViewModelInstance*, std::shared_ptr<ViewModelInstance>>;

// The value of one property in one instance: a stored (designed) value and a
// playback value that binds, conditions and the runtime read and write.
class ViewModelInstanceValue : public ViewModelInstanceValueBase {
public:
    static constexpr int64_t bindingsDirt = 0x4000;

    std::shared_ptr<ViewModelInstance> instance() const;
    std::shared_ptr<ViewModelProperty> viewModelProperty() const;

    // Held weakly, once each; one that went away is skipped and dropped.
    void addDataBindContextDependent(const std::shared_ptr<ViewModelValueDependent>& dependent);
    void removeDependent(const ViewModelValueDependent& dependent);
    void clearDependants() { dependents_.clear(); }
    std::size_t dependentCount() const { return dependents_.size(); }
    void addDirt(int64_t dirt);

    bool hasChanged() const { return hasChanged_; }
    void onValueChanged() { hasChanged_ = true; }
    void useInLayer(const ViewModelLayerController& controller);
    bool isUsedInLayer(const ViewModelLayerController& controller) const;
    bool isUsedInAnyLayer() const { return !usedInLayers_.empty(); }

    bool sendsToCoop() const { return sendsToCoop_; }
    void setSendsToCoop(bool sends) { sendsToCoop_ = sends; }
    std::function<void()> changeCallback;

    // End of frame: clears what this frame saw.
    void advanced();
    // With the instances already entered by this walk.
    virtual void advanced(VisitedInstances& visited);
    // A copy for the instance `instanceId`, added to the document.
    std::shared_ptr<ViewModelInstanceValue> duplicate(const core::Id& instanceId,
                                                      bool recursive = false,
                                                      bool sendsToCoop = true);
    virtual std::shared_ptr<ViewModelInstanceValue> duplicate(const core::Id& instanceId,
                                                              bool recursive, bool sendsToCoop,
                                                              InstanceCopies& copies);
    // The text "value" of the JSON form; none for kinds without one.
    virtual std::optional<std::string> jsonValue() const { return std::nullopt; }

    bool canBeOrphaned() const override { return true; }
    bool validate() override;
    void onAddedDirty() override;
    void onRemoved() override;

protected:
    // Shared tail of every playback change: dirt to dependents, write-back to
    // a bound design value, the runtime mirror, the changed flag.
    void afterPlaybackChange(bool writeBack, bool marksChanged);
    // Writes the playback value to the bound design value when one is set.
    virtual void writeBackToBound() {}

private:
    std::vector<std::weak_ptr<ViewModelValueDependent>> dependents_;
    std::vector<const ViewModelLayerController*> usedInLayers_;
    bool hasChanged_ = false;
    bool sendsToCoop_ = true;
};

}  // namespace kavo::model
