#pragma once

#include <memory>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/definitions/property_definition.hpp"
#include "kavo_core/generated/key_frame_base.hpp"

namespace kavo::model {

class KeyedProperty;
class LinearAnimation;
class LinearAnimationInstance;

// One value of one animated property at one frame of a timeline. Its keyed
// property keeps it in frame order; the file owns it. UI thread only.
class KeyFrame : public KeyFrameBase, public DocumentHooks {
public:
    // The frame in seconds of the owning timeline; 0 until first computed.
    double seconds() const { return seconds_; }
    // The field kind of the keys this kind of keyframe drives.
    virtual FieldKind fieldKind() const = 0;
    // Whether values blend between this keyframe and the next.
    virtual bool canInterpolate() const { return false; }

    std::shared_ptr<KeyedProperty> keyedProperty() const;
    void computeSeconds(const LinearAnimation& animation);
    void updateSeconds();
    // Reported upward by every value change.
    void internalValueChanged();

    // Writes this keyframe's value as the animated value of `propertyKey`.
    virtual void apply(core::Core& object, core::PropertyKey propertyKey,
                       const LinearAnimationInstance* instance, double mix) = 0;
    // Writes the value at `seconds`, between this keyframe and `next` (a
    // keyframe of the same kind). Kinds that hold their value apply it.
    virtual void applyInterpolation(core::Core& object, core::PropertyKey propertyKey,
                                    double seconds, const KeyFrame& next, double mix,
                                    const LinearAnimationInstance* instance) {
        (void)seconds;
        (void)next;
        apply(object, propertyKey, instance, mix);
    }

    // Progress from this keyframe to `next` at `seconds`, not clamped.
    // Keyframes on the same time give 1 (the later one shows, as on an exact
    // hit) rather than NaN.
    double progressTo(const KeyFrame& next, double seconds) const;

    void onAddedDirty() override;
    bool validate() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void frameChanged(int64_t from, int64_t to) override;
    void keyedPropertyIdChanged(const core::Id& from, const core::Id& to) override;
    // Joins the keyed property of `id` when its key takes this kind.
    void attachTo(const core::Id& id);

private:
    double seconds_ = 0.0;
};

}  // namespace kavo::model
