#pragma once

#include "kavo_core/document/removal_link.hpp"
#include "kavo_core/generated/guide_component_instance_base.hpp"

namespace kavo::model {

class GuideComponent;

// Shows a guide component's guides on the artboard it lies in; goes with
// the component. UI thread only.
class GuideComponentInstance : public GuideComponentInstanceBase {
public:
    GuideComponent* guideComponent() const;

    void onAdded() override;
    void onRemoved() override;

protected:
    void guideComponentIdChanged(const core::Id& from, const core::Id& to) override;

private:
    RemovalLink componentLink_;
};

}  // namespace kavo::model
