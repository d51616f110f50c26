#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/runtime/runtime_id_converter.hpp"

namespace kavo::model {

class KeyedObject;
class KeyFrameInterpolator;
class StateTransition;

// The runtime index of each exported object, optionally answered per
// property key: a key-specific mapping sits over the earlier mapping of the
// same id and passes other keys down to it. Owned by the export.
class MappedIdConverter final : public core::RuntimeIdConverter {
public:
    int64_t from(const core::Id& id, core::PropertyKey forPropertyKey = 0) override;
    // Names and data-bind paths go to the manifest, which documents without
    // view models do not need.
    int64_t fromString(const std::string&) override { return -1; }
    int64_t fromLibraryString(const std::string&) override { return -1; }
    // Key 0 replaces every earlier mapping of the id.
    void add(const core::Id& from, int64_t to, core::PropertyKey forPropertyKey = 0) override {
        add(from, to, forPropertyKey, true);
    }
    void add(const core::Id& from, int64_t to, core::PropertyKey forPropertyKey,
             bool canIncreaseMaxId);
    // Copies every mapping of the other converter over the own ones.
    void merge(const MappedIdConverter& other);

    int64_t maxId() const { return maxId_; }

private:
    struct Mapping {
        core::PropertyKey key;  // 0: answers every key
        int64_t to;
        std::shared_ptr<const Mapping> previous;
    };
    std::unordered_map<core::Id, std::shared_ptr<const Mapping>> mappings_;
    int64_t maxId_ = 0;
};

// Collects the interpolators the keyframes and transitions of an artboard
// use, writes each distinct one once and numbers them after the artboard's
// objects. Two
// interpolators are one only when they are of the same type and have equal
// parameters: a cubic-value keyframe must never be pointed at a cubic ease.
class InterpolatorExporter {
public:
    explicit InterpolatorExporter(MappedIdConverter& converter);
    void addKeyedObject(const KeyedObject& keyedObject);
    void addTransition(const StateTransition& transition);
    void addInterpolator(const std::shared_ptr<KeyFrameInterpolator>& interpolator);
    void writeInterpolators(const std::function<void(const KeyFrameInterpolator&)>& write);
    const std::vector<std::shared_ptr<KeyFrameInterpolator>>& collected() const {
        return collected_;
    }

private:
    MappedIdConverter& converter_;
    std::vector<std::shared_ptr<KeyFrameInterpolator>> collected_;
    std::unordered_map<const KeyFrameInterpolator*, int64_t> indices_;
    int64_t counter_;
    int64_t first_;
};

}  // namespace kavo::model
