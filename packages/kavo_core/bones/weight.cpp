#include "kavo_core/bones/cubic_weight.hpp"
#include "kavo_core/bones/weight.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "kavo_core/bones/skinnable.hpp"
#include "kavo_core/shapes/cubic_vertex.hpp"
#include "kavo_core/shapes/vertex.hpp"

namespace kavo::model {

namespace {

int weightLane(uint32_t word, int lane) { return static_cast<int>((word >> (8 * lane)) & 0xFFu); }

uint32_t withWeightLane(uint32_t word, int lane, int value) {
    const uint32_t mask = 0xFFu << (8 * lane);
    return (word & ~mask) | ((static_cast<uint32_t>(value) & 0xFFu) << (8 * lane));
}

// The blended bone transform of a lane set, in doubles.
std::array<double, 6> blendBoneTransforms(uint32_t indices, uint32_t values, const std::vector<float>& bones) {
    std::array<double, 6> m{};
    const size_t slots = bones.size() / 6;
    for (int lane = 0; lane < 4; ++lane) {
        const int byte = weightLane(values, lane);
        if (byte == 0) continue;
        size_t slot = static_cast<size_t>(weightLane(indices, lane));
        // Unchecked until the next validation: past the table is empty.
        if (slot >= slots) slot = 0;
        const double f = byte / 255.0;
        if (slot == 0) {
            m[0] += f;
            m[3] += f;
            continue;
        }
        const float* bone = bones.data() + 6 * slot;
        for (int e = 0; e < 6; ++e) m[e] += static_cast<double>(bone[e]) * f;
    }
    return m;
}

}  // namespace

void Weight::deform(uint32_t indices, uint32_t values, const native::Mat2D& world,
                    const std::vector<float>& boneTransforms, native::Vec2D& result, double x, double y) {
    const double px = world[0] * x + world[2] * y + world[4];
    const double py = world[1] * x + world[3] * y + world[5];
    const auto m = blendBoneTransforms(indices, values, boneTransforms);
    result.x = m[0] * px + m[2] * py + m[4];
    result.y = m[1] * px + m[3] * py + m[5];
}

void Weight::computeDeformTransform(uint32_t indices, uint32_t values, const std::vector<float>& boneTransforms,
                                    native::Mat2D& result) {
    const auto m = blendBoneTransforms(indices, values, boneTransforms);
    for (int e = 0; e < 6; ++e) result[e] = static_cast<float>(m[e]);
}

bool Weight::validate() { return dynamic_cast<Vertex*>(parent()) != nullptr; }

bool CubicWeight::validate() { return dynamic_cast<CubicVertex*>(parent()) != nullptr; }

void Weight::invalidateDeform() {
    auto* vertex = dynamic_cast<Vertex*>(parent());
    if (vertex == nullptr) return;
    if (auto* skinnable = dynamic_cast<Skinnable*>(vertex->parent())) {
        skinnable->bindingChanged();
        skinnable->markSkinDirty();
    }
}

// ---- WeightedVertex ----

int WeightedVertex::rawWeight(int lane) const { return weightLane(weights(), lane); }

void WeightedVertex::rawSetWeight(int lane, int value) { setWeights(withWeightLane(weights(), lane, value)); }

int WeightedVertex::getTendon(int lane) const { return weightLane(weightIndices(), lane); }

void WeightedVertex::setTendonNumber(int lane, int number) {
    setWeightIndices(withWeightLane(weightIndices(), lane, number));
}

double WeightedVertex::getWeightAtIndex(int lane) const { return rawWeight(lane) / 255.0; }

double WeightedVertex::getWeight(int tendonIndex) const {
    for (int lane = 0; lane < 4; ++lane) {
        if (getTendon(lane) == tendonIndex + 1) return getWeightAtIndex(lane);
    }
    return 0;
}

void WeightedVertex::changeTendonIndex(int from, int to) {
    for (int lane = 0; lane < 4; ++lane) {
        if (getTendon(lane) == from + 1) {
            setTendonNumber(lane, to + 1);
            return;
        }
    }
}

int WeightedVertex::setTendonWeight(int tendonIndex, int value, const std::set<int>& locked) {
    for (int lane = 0; lane < 4; ++lane) {
        if (getTendon(lane) == tendonIndex + 1) {
            rawSetWeight(lane, value);
            return lane;
        }
    }
    int picked = -1;
    for (int lane = 0; lane < 4 && picked < 0; ++lane) {
        if (getTendon(lane) == 0) picked = lane;
    }
    if (picked < 0) {
        for (int lane = 0; lane < 4; ++lane) {
            if (locked.contains(getTendon(lane) - 1)) continue;
            if (picked < 0 || rawWeight(lane) < rawWeight(picked)) picked = lane;
        }
    }
    if (picked < 0) return -1;
    setTendonNumber(picked, tendonIndex + 1);
    rawSetWeight(picked, value);
    return picked;
}

void WeightedVertex::sortWeights() {
    struct Lane {
        int tendon;
        int weight;
    };
    std::array<Lane, 4> lanes{};
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = {getTendon(lane), rawWeight(lane)};
    std::stable_sort(lanes.begin(), lanes.end(), [](const Lane& a, const Lane& b) { return a.weight > b.weight; });
    for (int lane = 0; lane < 4; ++lane) {
        setTendonNumber(lane, lanes[lane].weight == 0 ? 0 : lanes[lane].tendon);
        rawSetWeight(lane, lanes[lane].weight);
    }
}

bool WeightedVertex::setWeight(int tendonIndex, int tendonCount, double weight, const std::set<int>& locked) {
    if (locked.contains(tendonIndex)) return false;
    if (tendonCount == 1) {
        // With one tendon every point belongs to it wholly.
        if (tendonIndex >= 1) {
            setTendonWeight(tendonIndex, 0, {});
            tendonIndex = 0;
        }
        setTendonWeight(tendonIndex, 255, {});
        sortWeights();
        return true;
    }
    const int target = static_cast<int>(std::round(std::clamp(weight, 0.0, 1.0) * 255));
    const uint32_t oldIndices = weightIndices();
    const uint32_t oldWeights = weights();
    auto restore = [&] {
        setWeightIndices(oldIndices);
        setWeights(oldWeights);
        return false;
    };

    std::map<int, int> lockedWeights;
    int lockedSum = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const int number = getTendon(lane);
        if (number != 0 && locked.contains(number - 1)) {
            lockedWeights[number - 1] = rawWeight(lane);
            lockedSum += rawWeight(lane);
        }
    }
    if (target > 255 - lockedSum) return false;

    setTendonWeight(tendonIndex, target, locked);

    int total = 0;
    for (int lane = 0; lane < 4; ++lane) total += rawWeight(lane);
    struct Other {
        int lane;
        int weight;
    };
    std::vector<Other> others;
    for (int lane = 0; lane < 4; ++lane) {
        const int number = getTendon(lane);
        if (number == 0 || number == tendonIndex + 1 || number - 1 >= tendonCount || locked.contains(number - 1)) {
            continue;
        }
        others.push_back({lane, rawWeight(lane)});
    }
    int carry = 255 - total;
    if (!others.empty()) {
        // The first eligible influence takes the whole difference while it can.
        for (const Other& other : others) {
            carry += other.weight;
            int next;
            if (carry < 0) {
                next = 0;
            } else if (carry <= 255) {
                next = carry;
                carry = 0;
            } else {
                next = 255;
                carry -= 255;
            }
            rawSetWeight(other.lane, next);
        }
    } else if (total != 255) {
        int receiver = -1;
        for (int i = 1; i <= tendonCount && receiver < 0; ++i) {
            const int c = (tendonIndex + i) % tendonCount;
            if (c != tendonIndex && !locked.contains(c)) receiver = c;
        }
        if (receiver < 0) return restore();
        setTendonWeight(receiver, std::clamp(255 - total, 0, 255), {});
    }
    sortWeights();

    total = 0;
    for (int lane = 0; lane < 4; ++lane) total += rawWeight(lane);
    bool locksKept = true;
    for (const auto& [index, value] : lockedWeights) {
        bool found = false;
        for (int lane = 0; lane < 4 && !found; ++lane) {
            if (getTendon(lane) == index + 1) {
                found = true;
                locksKept = locksKept && rawWeight(lane) == value;
            }
        }
        locksKept = locksKept && found;
    }
    if (total != 255 || !locksKept) return restore();
    return true;
}

// ---- Views over a vertex's weight ----

uint32_t TranslationWeight::weights() const {
    const Weight* weight = vertex_.weight();
    return weight != nullptr ? static_cast<uint32_t>(weight->values()) : 0;
}

void TranslationWeight::setWeights(uint32_t value) {
    if (Weight* weight = vertex_.weight()) weight->setValues(value);
}

uint32_t TranslationWeight::weightIndices() const {
    const Weight* weight = vertex_.weight();
    return weight != nullptr ? static_cast<uint32_t>(weight->indices()) : 0;
}

void TranslationWeight::setWeightIndices(uint32_t value) {
    if (Weight* weight = vertex_.weight()) weight->setIndices(value);
}

CubicWeight* ControlPointWeight::weight() const { return dynamic_cast<CubicWeight*>(vertex_.weight()); }

uint32_t ControlPointWeight::weights() const {
    const CubicWeight* cubic = weight();
    if (cubic == nullptr) return 0;
    return static_cast<uint32_t>(point_ == Point::in ? cubic->inValues() : cubic->outValues());
}

void ControlPointWeight::setWeights(uint32_t value) {
    if (CubicWeight* cubic = weight()) (point_ == Point::in ? cubic->setInValues(value) : cubic->setOutValues(value));
}

uint32_t ControlPointWeight::weightIndices() const {
    const CubicWeight* cubic = weight();
    if (cubic == nullptr) return 0;
    return static_cast<uint32_t>(point_ == Point::in ? cubic->inIndices() : cubic->outIndices());
}

void ControlPointWeight::setWeightIndices(uint32_t value) {
    if (CubicWeight* cubic = weight()) (point_ == Point::in ? cubic->setInIndices(value) : cubic->setOutIndices(value));
}

}  // namespace kavo::model
