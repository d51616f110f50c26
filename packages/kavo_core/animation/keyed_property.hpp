#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/definitions/property_definition.hpp"
#include "kavo_core/generated/keyed_property_base.hpp"

namespace kavo::model {

class KeyFrame;
class KeyedObject;
class KeyedCallbackReporter;
class LinearAnimationInstance;

// The keyframes of one animated property of one object, in frame order.
// Keyframes on one frame are merged by the dirt pass: the one with the
// greatest id stays, so peers that merge the same run keep the same one.
// UI thread only.
class KeyedProperty : public KeyedPropertyBase, public DocumentHooks {
public:
    // A time closer than this to a keyframe counts as on it (1/1200 s).
    static constexpr double precision = 0.0008333333333333334;

    const std::vector<std::shared_ptr<KeyFrame>>& keyframes() const { return keyframes_; }
    std::shared_ptr<KeyedObject> keyedObject() const;

    // Set by keyframe drags so keyframes passing each other are not merged
    // mid-drag; the drag merges and sorts itself at its end.
    bool suppressValidation() const { return suppressValidation_; }
    void setSuppressValidation(bool suppress) { suppressValidation_ = suppress; }

    // Whether this property can drive `object` with keyframes of its key's
    // kind; a property that cannot is skipped when applied.
    bool animates(const core::Core& object) const;
    bool isCallback() const;
    // Whether keyframes of this kind can key this property's key.
    bool takes(const KeyFrame& keyframe) const;

    bool internalAddKeyFrame(KeyFrame& keyframe);
    bool internalRemoveKeyFrame(KeyFrame& keyframe);
    void markKeyFrameOrderDirty();
    void internalKeyFrameInterpolationChanged();
    void internalKeyFrameMoved();
    void internalKeyFrameValueChanged();

    // The first keyframe later than `seconds` (the count after the last);
    // an exact hit answers its index plus `exactOffset`.
    int closestFrameIndex(double seconds, int exactOffset = 0) const;
    // Sets the key state and writes the value at `time`, blended by `mix`;
    // a callback property only shows its key state.
    void apply(core::Core& object, const LinearAnimationInstance* instance, double time,
               double mix);
    // A callback property shows only its key state.
    void markCallbackKeyState(core::Core& object, double time);
    void reportKeyedCallbacks(const core::Id& objectId, bool isAtStartFrame,
                              KeyedCallbackReporter& reporter, double fromSeconds,
                              double toSeconds) const;
    // The dirt-pass step: sort by frame (ties by id), merge keyframes that
    // share a frame unless validation is suppressed.
    void sortAndValidateKeyFrames();

    bool validate() override;
    void onAdded() override;
    void onRemoved() override;
    ~KeyedProperty() override;

protected:
    void keyedObjectIdChanged(const core::Id& from, const core::Id& to) override;

private:
    // The field kind of the key when `object` can take it, else none.
    std::optional<FieldKind> kindOn(const core::Core& object) const;
    void markKeyState(core::Core& object, double time);
    // Runs `step` in the file's next dirt pass, or at once outside a file.
    void queue(std::shared_ptr<const std::function<void()>>& slot,
               void (KeyedProperty::*step)());
    void checkShouldRemove();
    void notifyKeyFramesChanged();
    void sortKeyFrames();

    std::vector<std::shared_ptr<KeyFrame>> keyframes_;
    bool suppressValidation_ = false;
    std::shared_ptr<const std::function<void()>> sortStep_;
    std::shared_ptr<const std::function<void()>> removeCheckStep_;
    std::shared_ptr<const std::function<void()>> changedStep_;
};

}  // namespace kavo::model
