#include "kavo_core/animation/runtime/animation_reset.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "kavo_core/animation/animatable_key.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/runtime/state_instance.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/property_lookup.hpp"

namespace kavo::model {

namespace {

// Only doubles and colours are recorded; the kind comes from the static
// table, never from an object, so reading never depends on what still exists.
std::optional<FieldKind> resetFieldKind(core::PropertyKey key) {
    const auto kind = lookup::fieldKind(static_cast<int>(key));
    if (kind == FieldKind::doubleValue || kind == FieldKind::color) return kind;
    return std::nullopt;
}

struct ResetKeyedProperty {
    const KeyedProperty* property;
    FieldKind kind;
    bool useFirstKeyFrame;
};

struct ResetKeyedObject {
    core::Id objectId;
    uint64_t number;
    std::size_t firstProperty;  // into the scratch's properties
    std::size_t propertyCount = 0;
    std::vector<core::PropertyKey> seenKeys;
};

// Reused between builds so a warm pool builds without allocating. Resets are
// built on the UI thread only, never re-entrantly.
struct ResetScratch {
    std::vector<ResetKeyedObject> objects;
    std::vector<ResetKeyedProperty> properties;
    std::vector<std::vector<core::PropertyKey>> spareKeySets;
    std::vector<LinearAnimation*> animations;

    void clear() {
        for (auto& object : objects) {
            object.seenKeys.clear();
            spareKeySets.push_back(std::move(object.seenKeys));
        }
        objects.clear();
        properties.clear();
    }
    ResetKeyedObject& objectFor(const core::Id& id) {
        for (auto& object : objects) {
            if (object.objectId == id) return object;
        }
        ResetKeyedObject made{id, objects.size(), 0, 0, {}};
        if (!spareKeySets.empty()) {
            made.seenKeys = std::move(spareKeySets.back());
            spareKeySets.pop_back();
        }
        return objects.emplace_back(std::move(made));
    }
};

ResetScratch& resetScratch() {
    static ResetScratch* scratch = new ResetScratch();
    return *scratch;
}

// Kept for the life of the process: handles released during static
// destruction still find it.
std::vector<AnimationReset*>& resetPool() {
    static auto* pool = new std::vector<AnimationReset*>();
    return *pool;
}

void collectResetProperties(ResetScratch& scratch, std::span<LinearAnimation* const> animations,
                            bool useFirstKeyFrame) {
    // Gathered in meeting order, then grouped by object, each object
    // keeping the order its properties were met in.
    struct Pending {
        std::size_t object;
        ResetKeyedProperty property;
    };
    static auto* pending = new std::vector<Pending>();
    pending->clear();
    bool first = useFirstKeyFrame;
    for (LinearAnimation* animation : animations) {
        if (animation == nullptr) continue;
        for (const auto& [objectId, keyed] : animation->keyedObjects()) {
            ResetKeyedObject& object = scratch.objectFor(objectId);
            const std::size_t objectIndex = static_cast<std::size_t>(&object - scratch.objects.data());
            for (const auto& [key, property] : keyed->keyedProperties()) {
                auto& seen = object.seenKeys;
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                const auto kind = resetFieldKind(key);
                if (!kind.has_value() || property->keyframes().empty()) continue;
                pending->push_back({objectIndex, {property.get(), *kind, first}});
            }
        }
        first = false;
    }
    // Grouped by object without a sort buffer: count, place, fill.
    for (const Pending& entry : *pending) ++scratch.objects[entry.object].propertyCount;
    std::size_t next = 0;
    for (ResetKeyedObject& object : scratch.objects) {
        object.firstProperty = next;
        next += object.propertyCount;
        object.propertyCount = 0;
    }
    scratch.properties.resize(next);
    for (const Pending& entry : *pending) {
        ResetKeyedObject& object = scratch.objects[entry.object];
        scratch.properties[object.firstProperty + object.propertyCount++] = entry.property;
    }
}

int64_t firstKeyFrameColor(const KeyedProperty& property) {
    const auto& keyframe = *property.keyframes().front();
    if (keyframe.fieldKind() != FieldKind::color) return 0;
    return static_cast<const KeyFrameColor&>(keyframe).effectiveValue(nullptr);
}

double firstKeyFrameDouble(const KeyedProperty& property) {
    const auto& keyframe = *property.keyframes().front();
    if (keyframe.fieldKind() != FieldKind::doubleValue) return 0.0;
    return static_cast<const KeyFrameDouble&>(keyframe).effectiveValue(nullptr);
}

void writeResetRecords(AnimationReset& reset, const ResetScratch& scratch,
                       KavoCoreContext& context) {
    for (const ResetKeyedObject& object : scratch.objects) {
        if (object.propertyCount == 0) continue;
        const auto target = context.resolve(object.objectId);
        // A target that no longer resolves (or cannot take a key) has no
        // current value: those entries are left out, the others kept.
        std::size_t count = 0;
        for (std::size_t i = 0; i < object.propertyCount; ++i) {
            const auto& entry = scratch.properties[object.firstProperty + i];
            const auto key = static_cast<core::PropertyKey>(entry.property->propertyKey());
            if (entry.useFirstKeyFrame || (target && animatesKey(*target, key, entry.kind))) ++count;
        }
        if (count == 0) continue;
        reset.setIdMap(object.objectId, object.number);
        reset.writeObjectId(object.number);
        reset.writeTotalProperties(count);
        for (std::size_t i = 0; i < object.propertyCount; ++i) {
            const auto& entry = scratch.properties[object.firstProperty + i];
            const auto key = static_cast<core::PropertyKey>(entry.property->propertyKey());
            if (!entry.useFirstKeyFrame && !(target && animatesKey(*target, key, entry.kind))) continue;
            reset.writeVarUint(key);
            if (entry.kind == FieldKind::color) {
                const int64_t color = entry.useFirstKeyFrame
                                          ? firstKeyFrameColor(*entry.property)
                                          : KavoCoreContext::getColor(*target, key);
                reset.writeInt32(static_cast<int32_t>(static_cast<uint32_t>(color)));
            } else {
                const double value = entry.useFirstKeyFrame
                                         ? firstKeyFrameDouble(*entry.property)
                                         : KavoCoreContext::getDouble(*target, key);
                reset.writeFloat(static_cast<float>(value));
            }
        }
    }
    reset.createReader();
}

std::size_t estimatedResetSize(const ResetScratch& scratch) {
    std::size_t size = 0;
    for (const auto& object : scratch.objects) {
        if (object.propertyCount > 0) size += 2 + 5 * object.propertyCount;
    }
    return size;
}

}  // namespace

AnimationReset::AnimationReset() : buffer_(initialCapacity) {}

void AnimationReset::reserve(std::size_t extra) {
    std::size_t capacity = buffer_.size();
    while (position_ + extra > capacity) capacity *= 2;
    if (capacity != buffer_.size()) buffer_.resize(capacity);
}

void AnimationReset::writeVarUint(uint64_t value) {
    reserve(10);
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        buffer_[position_++] = byte;
    } while (value != 0);
}

void AnimationReset::writeInt32(int32_t value) {
    reserve(4);
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        buffer_[position_++] = static_cast<uint8_t>(bits >> shift);
    }
}

void AnimationReset::writeFloat(float value) {
    writeInt32(static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

void AnimationReset::setIdMap(const core::Id& id, uint64_t number) {
    if (objectIds_.size() <= number) objectIds_.resize(number + 1);
    objectIds_[number] = id;
}

uint64_t AnimationReset::readVarUint(std::size_t& at) const {
    uint64_t value = 0;
    int shift = 0;
    while (true) {
        if (at >= writtenSize_) throw std::out_of_range("Animation reset read past its end.");
        const uint8_t byte = buffer_[at++];
        if (shift < 64) value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
        shift += 7;
    }
}

uint32_t AnimationReset::readUint32(std::size_t& at) const {
    if (at + 4 > writtenSize_) throw std::out_of_range("Animation reset read past its end.");
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | buffer_[at++];
    return bits;
}

void AnimationReset::apply(KavoCoreContext& file) {
    std::size_t at = 0;
    while (at < writtenSize_) {
        const uint64_t number = readVarUint(at);
        const core::Id id = number < objectIds_.size() ? objectIds_[number] : core::Id();
        const auto object = file.resolve(id);
        const uint64_t count = readVarUint(at);
        for (uint64_t i = 0; i < count; ++i) {
            const auto key = static_cast<core::PropertyKey>(readVarUint(at));
            // Every value is consumed, whatever happened to its object, so
            // the records after it stay aligned.
            const uint32_t bits = readUint32(at);
            const auto kind = resetFieldKind(key);
            if (!object || !kind.has_value() || !animatesKey(*object, key, *kind)) continue;
            if (*kind == FieldKind::doubleValue) {
                KavoCoreContext::animateDouble(*object, key, std::bit_cast<float>(bits));
            } else {
                KavoCoreContext::animateColor(*object, key,
                                              static_cast<int64_t>(static_cast<int32_t>(bits)));
            }
        }
    }
}

namespace animation_reset {

void ResetDeleter::operator()(AnimationReset* reset) const {
    if (reset == nullptr) return;
    reset->clear();
    auto& pool = resetPool();
    const auto at = std::upper_bound(
        pool.begin(), pool.end(), reset->capacity(),
        [](std::size_t capacity, const AnimationReset* pooled) { return capacity < pooled->capacity(); });
    pool.insert(at, reset);
}

ResetHandle fromAnimations(std::span<LinearAnimation* const> animations, KavoCoreContext& context,
                           bool useFirstKeyFrame) {
    ResetScratch& scratch = resetScratch();
    scratch.clear();
    collectResetProperties(scratch, animations, useFirstKeyFrame);
    const std::size_t estimate = estimatedResetSize(scratch);

    auto& pool = resetPool();
    AnimationReset* reset = nullptr;
    const auto fit = std::find_if(pool.begin(), pool.end(), [&](const AnimationReset* pooled) {
        return pooled->capacity() >= estimate;
    });
    if (fit != pool.end()) {
        reset = *fit;
        pool.erase(fit);
    } else if (!pool.empty()) {
        // The writer grows as needed: the largest pooled one grows least.
        reset = pool.back();
        pool.pop_back();
    } else {
        reset = new AnimationReset();
    }
    ResetHandle handle(reset);
    writeResetRecords(*reset, scratch, context);
    return handle;
}

ResetHandle fromStates(const StateInstance* from, const StateInstance* to,
                       KavoCoreContext& file) {
    auto& animations = resetScratch().animations;
    animations.clear();
    if (to != nullptr) to->appendAnimations(animations);
    if (from != nullptr) from->appendAnimations(animations);
    return fromAnimations(animations, file, false);
}

std::vector<std::size_t> pooledCapacities() {
    std::vector<std::size_t> capacities;
    for (const AnimationReset* reset : resetPool()) capacities.push_back(reset->capacity());
    return capacities;
}

void clearPool() {
    for (AnimationReset* reset : resetPool()) delete reset;
    resetPool().clear();
}

}  // namespace animation_reset

}  // namespace kavo::model
