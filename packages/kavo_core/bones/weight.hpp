#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "kavo_core/generated/weight_base.hpp"
#include "kavo_native/math/mat2d.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

class CubicWeight;
class Vertex;

// The bone weights of one vertex position: four 8-bit lanes of tendon
// numbers (tendon index + 1, 0 for none) in `indices` and of weights
// (byte / 255) in `values`, lane 0 in the lowest byte.
class Weight : public WeightBase {
public:
    // Deforms the local point (x, y): the skin's bind transform `world`
    // takes it to artboard space, then the lanes blend their bone transforms
    // (six floats per slot, slot 0 the identity). Lane tendon numbers come
    // from files and peers and are only repaired at the next weight
    // validation: a number past the table counts as empty (the identity).
    static void deform(uint32_t indices, uint32_t values, const native::Mat2D& world,
                       const std::vector<float>& boneTransforms, native::Vec2D& result, double x, double y);
    // The blended bone transform of one lane set.
    static void computeDeformTransform(uint32_t indices, uint32_t values,
                                       const std::vector<float>& boneTransforms, native::Mat2D& result);

    // Where the last deformation put the position, in artboard space.
    native::Vec2D& deformedTranslation() { return deformed_; }
    const native::Vec2D& deformedTranslation() const { return deformed_; }
    bool validate() override;

protected:
    void valuesChanged(int64_t, int64_t) override { invalidateDeform(); }
    void indicesChanged(int64_t, int64_t) override { invalidateDeform(); }
    // The weighted shape's binding and deformation are stale.
    void invalidateDeform();

private:
    native::Vec2D deformed_;
};

// One lane set of one vertex point, as the weight tools edit it. Every write
// replaces a whole word through the weight's setter (journaled and sent).
class WeightedVertex {
public:
    virtual ~WeightedVertex() = default;
    virtual uint32_t weights() const = 0;
    virtual void setWeights(uint32_t value) = 0;
    virtual uint32_t weightIndices() const = 0;
    virtual void setWeightIndices(uint32_t value) = 0;

    // The weight of the first lane naming the tendon; 0 when none does.
    double getWeight(int tendonIndex) const;
    double getWeightAtIndex(int lane) const;
    // The lane's tendon number (tendon index + 1, 0 for an empty lane).
    int getTendon(int lane) const;
    // Renames the first lane naming tendon `from` to tendon `to`.
    void changeTendonIndex(int from, int to);
    // Gives the tendon `weight` (0 to 1) and rebalances the unlocked others
    // so the lanes sum to 255. False, with the lanes untouched, when refused.
    bool setWeight(int tendonIndex, int tendonCount, double weight, const std::set<int>& lockedTendonIndices = {});

private:
    int rawWeight(int lane) const;
    void rawSetWeight(int lane, int value);
    void setTendonNumber(int lane, int number);
    int setTendonWeight(int tendonIndex, int value, const std::set<int>& locked);
    void sortWeights();
};

// The position's lanes; reads 0 and ignores writes without a weight.
class TranslationWeight final : public WeightedVertex {
public:
    explicit TranslationWeight(Vertex& vertex) : vertex_(vertex) {}
    uint32_t weights() const override;
    void setWeights(uint32_t value) override;
    uint32_t weightIndices() const override;
    void setWeightIndices(uint32_t value) override;

private:
    Vertex& vertex_;
};

// A control point's lanes of a cubic vertex; without a cubic weight they
// read 0 and ignore writes like the position's.
class ControlPointWeight final : public WeightedVertex {
public:
    enum class Point { in, out };
    ControlPointWeight(Vertex& vertex, Point point) : vertex_(vertex), point_(point) {}
    uint32_t weights() const override;
    void setWeights(uint32_t value) override;
    uint32_t weightIndices() const override;
    void setWeightIndices(uint32_t value) override;

private:
    CubicWeight* weight() const;
    Vertex& vertex_;
    Point point_;
};

}  // namespace kavo::model
