#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/linear_animation_base.hpp"

namespace kavo::model {

class KavoCoreContext;
class KeyedObject;
class LinearAnimationInstance;

enum class Loop { oneShot = 0, loop = 1, pingPong = 2 };

// The timeline editor's view settings, kept as bit fields of displayOptions.
enum class TimelineTagDisplay { hidden = 0, expanded = 1, collapsed = 2 };
enum class TimecodeDisplayMode { time = 0, frames = 1 };
enum class AnimationHierarchySortMode { hierarchy = 0, custom = 1 };
enum class GraphType { value = 0, speed = 1 };

// Hears the callback keyframes a playing step crosses.
class KeyedCallbackReporter {
public:
    virtual ~KeyedCallbackReporter() = default;
    virtual void reportKeyedCallback(const core::Id& objectId, core::PropertyKey propertyKey,
                                     double elapsedSeconds) = 0;
};

// A timeline: its frame rate, length, speed, loop and work area, and one
// keyed object per animated object. UI thread only.
class LinearAnimation : public LinearAnimationBase, public DocumentHooks {
public:
    struct IdLess {
        bool operator()(const core::Id& a, const core::Id& b) const {
            return a.client() != b.client() ? a.client() < b.client() : a.object() < b.object();
        }
    };
    // Ordered by target id, so applying and exporting walk them the same way every time.
    using KeyedObjects = std::map<core::Id, std::shared_ptr<KeyedObject>, IdLess>;

    // Lower frame rates are refused (logged, the old value kept): every time
    // of the timeline divides by it.
    static constexpr int64_t minFps = 1;
    void setFps(int64_t value);
    bool setPropertyCore(core::PropertyKey propertyKey, const core::CoreValue& value) override;

    // The frame rate the times use: a rate below the minimum that arrived
    // by a road the setters do not see reads as the minimum.
    int64_t playFps() const { return fps() < minFps ? minFps : fps(); }

    // A stored index outside the known modes plays as one-shot.
    Loop loop() const;
    void setLoop(Loop loop) { setLoopValue(static_cast<int64_t>(loop)); }

    // The play range, the work area's when enabled (its frames as stored).
    int64_t startFrame() const { return enableWorkArea() ? workStart() : 0; }
    int64_t endFrame() const { return enableWorkArea() ? workEnd() : duration(); }
    double startSeconds() const { return static_cast<double>(startFrame()) / playFps(); }
    double endSeconds() const { return static_cast<double>(endFrame()) / playFps(); }
    double durationSeconds() const { return endSeconds() - startSeconds(); }
    // The end playback starts from, and the one it runs to, by the speed's sign.
    double startTime() const { return speed() >= 0 ? startSeconds() : endSeconds(); }
    double endTime() const { return speed() >= 0 ? endSeconds() : startSeconds(); }
    // The length in 60-fps frames at the playback speed.
    int64_t normalizedDuration() const;

    // Views of displayOptions; each setter replaces only its own bits. Field
    // values no view names read as the first one.
    TimelineTagDisplay tagDisplay() const;
    void setTagDisplay(TimelineTagDisplay display) {
        setDisplayBits(tagDisplayMask, static_cast<int64_t>(display));
    }
    TimecodeDisplayMode timecodeDisplayMode() const {
        return (displayOptions() & timecodeMask) != 0 ? TimecodeDisplayMode::frames
                                                      : TimecodeDisplayMode::time;
    }
    void setTimecodeDisplayMode(TimecodeDisplayMode mode) {
        setDisplayBits(timecodeMask, static_cast<int64_t>(mode) << 2);
    }
    AnimationHierarchySortMode hierarchySortMode() const {
        return (displayOptions() & sortModeMask) == (int64_t{1} << 3)
                   ? AnimationHierarchySortMode::custom
                   : AnimationHierarchySortMode::hierarchy;
    }
    void setHierarchySortMode(AnimationHierarchySortMode mode) {
        setDisplayBits(sortModeMask, static_cast<int64_t>(mode) << 3);
    }
    GraphType graphType() const {
        return (displayOptions() & graphTypeMask) == (int64_t{1} << 5) ? GraphType::speed
                                                                       : GraphType::value;
    }
    void setGraphType(GraphType type) { setDisplayBits(graphTypeMask, static_cast<int64_t>(type) << 5); }
    bool workAreaLocked() const { return (displayOptions() & workAreaLockMask) != 0; }
    void setWorkAreaLocked(bool locked) { setDisplayBits(workAreaLockMask, locked ? workAreaLockMask : 0); }

    const KeyedObjects& keyedObjects() const { return keyedObjects_; }
    KeyedObject* getKeyed(const core::Id& objectId) const;
    bool isObjectKeyed(const core::Id& objectId) const { return getKeyed(objectId) != nullptr; }
    // Adds a new keyed object for the object to the document.
    std::shared_ptr<KeyedObject> makeKeyed(const core::Core& object);
    bool internalCheckAddKeyedObject(const KeyedObject& keyedObject) const;
    bool internalAddKeyedObject(KeyedObject& keyedObject);
    bool remapInternalKeyedObject(const core::Id& fromId, KeyedObject& keyedObject);
    bool internalRemoveKeyedObject(KeyedObject& keyedObject);
    void internalKeyFramesChanged() { keyframesChanged_.debounceNotify(); }
    void internalKeyFrameValueChanged() { keyframeValuesChanged_.debounceNotify(); }
    Notifier& keyframesChanged() { return keyframesChanged_; }
    Notifier& keyframeValuesChanged() { return keyframeValuesChanged_; }
    // Removes every keyframe of the object's keyed properties; the emptied
    // parts then remove themselves. Whether any was removed.
    bool removeObjectKeys(const core::Id& objectId);

    // Applies the values at `time` (snapped to a frame when quantized) to
    // the objects of `core`, blended by `mix`.
    void apply(KavoCoreContext& core, double time, double mix = 1.0,
               const LinearAnimationInstance* instance = nullptr);
    // Reports the callback keyframes of the step; a step from a bounce that
    // starts on the start frame reports nothing.
    void reportKeyedCallbacks(KeyedCallbackReporter& reporter, int speedDirection,
                              double fromSeconds, double toSeconds, bool fromPong = false) const;

    void onRemoved() override;

private:
    static constexpr int64_t tagDisplayMask = 0x3;
    static constexpr int64_t timecodeMask = 0x4;
    static constexpr int64_t sortModeMask = 0x18;
    static constexpr int64_t graphTypeMask = 0x60;
    static constexpr int64_t workAreaLockMask = 0x80;
    void setDisplayBits(int64_t mask, int64_t bits) {
        setDisplayOptions((displayOptions() & ~mask) | (bits & mask));
    }

    KeyedObjects keyedObjects_;
    uint64_t revision_ = 0;
    Notifier keyframesChanged_;
    Notifier keyframeValuesChanged_;
};

}  // namespace kavo::model
