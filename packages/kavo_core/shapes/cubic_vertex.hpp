#pragma once

#include <functional>
#include <optional>

#include "kavo_core/generated/cubic_vertex_base.hpp"

namespace kavo::model {

// A path vertex with in and out control points, each stored by the kinds as a
// rotation and a distance from the vertex and cached here once computed.
class CubicVertex : public CubicVertexBase {
public:
    native::Vec2D inPoint() const;
    native::Vec2D outPoint() const;
    virtual void setInPoint(const native::Vec2D& point) = 0;
    virtual void setOutPoint(const native::Vec2D& point) = 0;
    // Deformed like renderTranslation, while weighted and not paused.
    native::Vec2D renderIn() const;
    native::Vec2D renderOut() const;
    void initWeight() override;
    std::vector<std::unique_ptr<WeightedVertex>> makeWeightHelpers() override;
    void deform(const native::Mat2D& world, const std::vector<float>& boneTransforms) override;
    VertexPoints points() const override {
        return VertexPoints::curve(renderTranslation(), renderIn(), renderOut());
    }
    // While set, point setters keep each new rotation within half a turn of
    // the previous one (a dragged handle keeps turning instead of jumping).
    bool continuousRotation = false;
    std::string toString() const override;

protected:
    virtual native::Vec2D computeIn() const = 0;
    virtual native::Vec2D computeOut() const = 0;
    void translationChanged() override;
    // Dirt on the vertex, the path dirtied, and the named caches dropped.
    void handlesChanged(bool dropIn, bool dropOut);
    // rotation moved by whole turns next to previous when continuousRotation is set.
    double wrapped(double previous, double rotation) const;
    // The rotation and distance properties one handle is stored in.
    struct HandleWriters {
        std::function<double()> rotation;
        std::function<void(double)> setRotation;
        std::function<void(double)> setDistance;
    };
    // Stores point as a distance and a rotation (turned by turn), then caches it.
    void writeHandle(const native::Vec2D& point, std::optional<native::Vec2D>& cache, double turn,
                     const HandleWriters& writers);

    mutable std::optional<native::Vec2D> inCache_;
    mutable std::optional<native::Vec2D> outCache_;
};

// A vertex the editor shows (the two ends of a rounded corner, previews):
// its points are stored as given and stay put when it moves. Reports the
// abstract cubic type and never joins a document.
class DisplayCubicVertex final : public CubicVertex {
public:
    // Marked valid so its hooks run outside a document.
    static std::shared_ptr<DisplayCubicVertex> make();
    void setInPoint(const native::Vec2D& point) override { in_ = point; }
    void setOutPoint(const native::Vec2D& point) override { out_ = point; }

protected:
    native::Vec2D computeIn() const override { return in_; }
    native::Vec2D computeOut() const override { return out_; }
    void translationChanged() override { PathVertex::translationChanged(); }

private:
    native::Vec2D in_;
    native::Vec2D out_;
};

}  // namespace kavo::model
