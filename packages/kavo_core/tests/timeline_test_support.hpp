#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "utilities/async/fake_timers.hpp"

namespace kavo::model::timeline_test {

inline constexpr core::PropertyKey nodeX = 13;
inline constexpr core::PropertyKey nodeY = 14;

// Records the callback keyframes a step reports.
class RecordingReporter : public KeyedCallbackReporter {
public:
    struct Report {
        core::Id objectId;
        core::PropertyKey key;
        double elapsed;
    };
    void reportKeyedCallback(const core::Id& objectId, core::PropertyKey key,
                             double elapsed) override {
        reports.push_back({objectId, key, elapsed});
    }
    std::vector<double> elapsed() const {
        std::vector<double> result;
        for (const auto& report : reports) result.push_back(report.elapsed);
        return result;
    }
    std::vector<Report> reports;
};

// Fake timers for the debounced notifications, installed before the
// document and taken away after it.
struct FakeTimerScope {
    FakeTimerScope() { utilities::setTimerSource(&timers); }
    ~FakeTimerScope() { utilities::setTimerSource(nullptr); }
    FakeTimerScope(const FakeTimerScope&) = delete;
    FakeTimerScope& operator=(const FakeTimerScope&) = delete;
    utilities::FakeTimers timers;
};

// A document with an artboard, a node on it and a 60-frame, 60-fps
// timeline of that artboard, with helpers that key objects.
class TimelineFixture {
public:
    TimelineFixture() {
        artboard = file.addObject(std::make_shared<Artboard>());
        file.setActiveArtboard(artboard.get());
        node = addComponent<Node>();
        animation = std::make_shared<LinearAnimation>();
        animation->setArtboardId(artboard->id());
        file.addObject(animation);
    }

    template <class T>
    std::shared_ptr<T> addComponent() {
        auto component = std::make_shared<T>();
        component->setParentId(artboard->id());
        return file.addObject(component);
    }

    std::shared_ptr<KeyedObject> keyObject(const core::Core& object) {
        auto keyed = std::make_shared<KeyedObject>();
        keyed->setObjectId(object.id());
        keyed->setAnimationId(animation->id());
        return file.addObject(keyed);
    }

    std::shared_ptr<KeyedProperty> keyProperty(const KeyedObject& keyed, core::PropertyKey key) {
        auto property = std::make_shared<KeyedProperty>();
        property->setKeyedObjectId(keyed.id());
        property->setPropertyKey(key);
        return file.addObject(property);
    }

    template <class K, class V>
    std::shared_ptr<K> addKeyFrame(const KeyedProperty& property, int64_t frame, V value) {
        auto keyframe = std::make_shared<K>();
        keyframe->setKeyedPropertyId(property.id());
        keyframe->setFrame(frame);
        keyframe->setValue(value);
        // What a new keyframe of a blending kind starts with.
        if constexpr (std::is_same_v<K, KeyFrameDouble> || std::is_same_v<K, KeyFrameColor>) {
            keyframe->setInterpolation(KeyFrameInterpolation::linear);
        }
        return file.addObject(keyframe);
    }

    template <class K>
    std::shared_ptr<K> addValueless(const KeyedProperty& property, int64_t frame) {
        auto keyframe = std::make_shared<K>();
        keyframe->setKeyedPropertyId(property.id());
        keyframe->setFrame(frame);
        return file.addObject(keyframe);
    }

    // The keyed x of the node, with double keyframes at (frame, value).
    std::shared_ptr<KeyedProperty> keyNodeX(const std::vector<std::pair<int64_t, double>>& frames) {
        auto keyed = animation->getKeyed(node->id()) != nullptr
                         ? std::static_pointer_cast<KeyedObject>(
                               animation->getKeyed(node->id())->shared_from_this())
                         : keyObject(*node);
        auto property = keyProperty(*keyed, nodeX);
        for (const auto& [frame, value] : frames) {
            addKeyFrame<KeyFrameDouble>(*property, frame, value);
        }
        file.cleanDirt();
        return property;
    }

    FakeTimerScope timerScope;
    utilities::FakeTimers& timers = timerScope.timers;
    KavoFile file;
    std::shared_ptr<Artboard> artboard;
    std::shared_ptr<Node> node;
    std::shared_ptr<LinearAnimation> animation;
};

}  // namespace kavo::model::timeline_test
