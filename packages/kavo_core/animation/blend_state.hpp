#pragma once

#include <functional>
#include <memory>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/blend_state_base.hpp"

namespace kavo::model {

class BlendAnimation;

// The blend animations of a state in their `animationOrder`.
class BlendAnimations : public fractional::FractionallyIndexedList<BlendAnimation*> {
public:
    fractional::FractionalIndex orderOf(BlendAnimation* const& item) const override;
    void setOrderOf(BlendAnimation*& item, const fractional::FractionalIndex& index) override;
};

// A state mixing several timelines. Additions are sorted once in the next
// cleaning pass; a removal updates the list at once. UI thread only.
class BlendState : public BlendStateBase {
public:
    const BlendAnimations& animations() const { return animations_; }
    Notifier& animationsNotifier() { return animationsNotifier_; }

    // Called by the blend animations as they join and leave.
    void internalAddAnimation(BlendAnimation& animation);
    void internalRemoveAnimation(BlendAnimation& animation);
    void animationOrderChanged();
    // Places the animation after the last one and gives it to this state.
    void appendAnimation(BlendAnimation& animation);

    void onRemoved() override;

protected:
    // Runs after every re-sort and removal, once the notifier has fired.
    virtual void animationsChanged() {}

private:
    BlendAnimations animations_;
    std::shared_ptr<const std::function<void()>> sortAnimationsSlot_;
    Notifier animationsNotifier_;
};

}  // namespace kavo::model
