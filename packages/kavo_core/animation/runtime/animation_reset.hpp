#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/store/id.hpp"

namespace kavo::model {

class KavoCoreContext;
class LinearAnimation;
class StateInstance;

// The double and colour values a set of timelines key, recorded once and
// written back as animated values before every blend, so each frame mixes
// from the same start. The stream is private: written and read only here.
// UI thread only.
class AnimationReset {
public:
    static constexpr std::size_t initialCapacity = 1024;

    AnimationReset();

    // Writes every recorded value as the property's animated value. A record
    // whose object is gone, or no longer takes the key, is read and skipped.
    void apply(KavoCoreContext& file);

    std::size_t capacity() const { return buffer_.size(); }
    std::size_t writtenSize() const { return writtenSize_; }

    // Building blocks of the writer.
    void writeObjectId(uint64_t number) { writeVarUint(number); }
    void writeTotalProperties(uint64_t count) { writeVarUint(count); }
    void writeVarUint(uint64_t value);
    void writeFloat(float value);
    void writeInt32(int32_t value);
    void setIdMap(const core::Id& id, uint64_t number);
    // Fixes the written size; the stream is read from its start.
    void createReader() { writtenSize_ = position_; }
    // Rewinds the writer; capacity and the id map stay.
    void clear() { position_ = 0; }

private:
    void reserve(std::size_t extra);
    uint64_t readVarUint(std::size_t& at) const;
    uint32_t readUint32(std::size_t& at) const;

    std::vector<uint8_t> buffer_;
    std::size_t position_ = 0;
    std::size_t writtenSize_ = 0;
    std::vector<core::Id> objectIds_;
};

// Resets are pooled and reused process-wide, smallest capacity first.
namespace animation_reset {

// Hands the reset back to the pool.
struct ResetDeleter {
    void operator()(AnimationReset* reset) const;
};
// A reset owned by its user; dropping the handle releases it to the pool.
using ResetHandle = std::unique_ptr<AnimationReset, ResetDeleter>;

// Records the double and colour properties the animations key, the first
// animation deciding for a property keyed by several. With useFirstKeyFrame,
// the properties first met in the first animation take its first keyframe's
// value; all others the object's current value.
ResetHandle fromAnimations(std::span<LinearAnimation* const> animations, KavoCoreContext& context,
                           bool useFirstKeyFrame);
// The current values of what `to` and then `from` animate (either may be none).
ResetHandle fromStates(const StateInstance* from, const StateInstance* to,
                       KavoCoreContext& file);
inline void release(ResetHandle reset) { reset.reset(); }

// The pooled capacities in pool order (for tests and diagnostics).
std::vector<std::size_t> pooledCapacities();
void clearPool();

}  // namespace animation_reset

}  // namespace kavo::model
