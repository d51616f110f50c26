#include "kavo_core/runtime/mapped_id_converter.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/animation/interpolating_key_frame.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/state_transition.hpp"

namespace kavo::model {

int64_t MappedIdConverter::from(const core::Id& id, core::PropertyKey forPropertyKey) {
    auto found = mappings_.find(id);
    if (found == mappings_.end()) return -1;
    for (const Mapping* mapping = found->second.get(); mapping != nullptr;
         mapping = mapping->previous.get()) {
        if (mapping->key == 0 || (forPropertyKey != 0 && mapping->key == forPropertyKey)) {
            return mapping->to;
        }
    }
    return -1;
}

void MappedIdConverter::add(const core::Id& from, int64_t to, core::PropertyKey forPropertyKey,
                            bool canIncreaseMaxId) {
    auto& slot = mappings_[from];
    slot = std::make_shared<const Mapping>(
        Mapping{forPropertyKey, to, forPropertyKey == 0 ? nullptr : slot});
    if (canIncreaseMaxId && to > maxId_) maxId_ = to;
}

void MappedIdConverter::merge(const MappedIdConverter& other) {
    for (const auto& [id, mapping] : other.mappings_) mappings_[id] = mapping;
}

InterpolatorExporter::InterpolatorExporter(MappedIdConverter& converter)
    : converter_(converter), counter_(converter.maxId()), first_(converter.maxId()) {}

void InterpolatorExporter::addKeyedObject(const KeyedObject& keyedObject) {
    for (const auto& [key, property] : keyedObject.keyedProperties()) {
        for (const auto& keyframe : property->keyframes()) {
            const auto* interpolating = dynamic_cast<const InterpolatingKeyFrame*>(keyframe.get());
            if (interpolating == nullptr || interpolating->interpolatorId().isZero()) continue;
            const auto* context = keyframe->nullableContext();
            if (context == nullptr) continue;
            addInterpolator(
                context->resolve<KeyFrameInterpolator>(interpolating->interpolatorId()));
        }
    }
}

void InterpolatorExporter::addTransition(const StateTransition& transition) {
    const auto* context = transition.nullableContext();
    if (context == nullptr || transition.interpolatorId().isZero()) return;
    addInterpolator(context->resolve<KeyFrameInterpolator>(transition.interpolatorId()));
}

void InterpolatorExporter::addInterpolator(
    const std::shared_ptr<KeyFrameInterpolator>& interpolator) {
    if (!interpolator) return;
    std::shared_ptr<KeyFrameInterpolator> kept = interpolator;
    for (const auto& candidate : collected_) {
        // Same type first: the curves' own equality is not symmetric across
        // kinds (a cubic ease equals a cubic value of the same points).
        if (candidate->coreType() == interpolator->coreType() &&
            candidate->equalParameters(*interpolator)) {
            converter_.add(interpolator->id(), indices_.at(candidate.get()));
            kept = candidate;
            break;
        }
    }
    if (indices_.contains(kept.get())) return;
    indices_[kept.get()] = ++counter_;
    collected_.push_back(kept);
}

void InterpolatorExporter::writeInterpolators(
    const std::function<void(const KeyFrameInterpolator&)>& write) {
    int64_t index = first_;
    for (const auto& interpolator : collected_) {
        converter_.add(interpolator->id(), ++index);
        write(*interpolator);
    }
}

}  // namespace kavo::model
