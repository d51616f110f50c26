#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/generated/path_base.hpp"
#include "kavo_core/shapes/composed_path.hpp"
#include "kavo_core/shapes/path_vertices.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::native {
class Factory;
class RenderPath;
}  // namespace kavo::native

namespace kavo::model {

class PathVertex;
class Shape;

// Bits of the stored path flag word.
namespace PathFlags {
inline constexpr int64_t hidden = 0x1;
inline constexpr int64_t counterClockwise = 0x2;
}  // namespace PathFlags

// The factory that paths and composers make their native render paths with.
// The application installs the renderer's; without one, outlines are still
// built into their command buffers (which is what the composer reads), only
// no native path is made. Must outlive the paths made while it is installed.
void setPathRenderFactory(native::Factory* factory);
native::Factory* pathRenderFactory();

// A node inside a shape that turns its vertices into one outline. Kinds give
// the vertices as plain values into a buffer reused across builds; the
// outline goes in one pass into the path's command buffer and its render
// path. Built lazily: only after markPathDirty() and only when read or
// updated.
class Path : public PathBase {
public:
    Path();
    ~Path() override;

    // The built outline; builds first when stale. Null without a factory.
    native::RenderPath* renderPath();
    // The commands of the built outline; builds first when stale.
    const ComposedPathBuffer& commands();
    bool isPathValid() const { return isValid_; }
    // The outline into any sink, without touching the cached one.
    bool buildPath(native::PathInterface& target);

    virtual bool pathIsClosed() const { return true; }
    virtual bool pathIsClockwise() const { return true; }
    virtual native::Mat2D pathTransform() const { return worldTransform(); }
    virtual native::Mat2D inversePathTransform() const { return inversePathTransform_; }
    // 1 clockwise, -1 counter-clockwise.
    virtual int winding() const { return pathIsClockwise() ? 1 : -1; }
    // The document vertices in path order (empty for generated outlines).
    virtual const std::vector<PathVertex*>& vertexList() const;
    // The vertices as the editor shows them: each rounded corner (except the
    // ends of an open path) becomes the two display vertices that bound its
    // arc, the second ordered between its source and the next vertex.
    static std::vector<std::shared_ptr<PathVertex>> makeDisplayVertices(const std::vector<PathVertex*>& vertices,
                                                                        bool isClosed);
    // makeDisplayVertices of this path, cached until the next rebuild.
    const std::vector<std::shared_ptr<PathVertex>>& displayVertices();

    virtual void markPathDirty();
    virtual int64_t computePathFlags() const;
    // Writes computePathFlags() without journaling or sending it.
    void syncPathFlags();

    Shape* shape() const;
    // Hidden by an ancestor (without the visibility override), or outside the
    // artboard's isolation scope; the composer leaves such paths out.
    bool isHiddenForComposer() const;
    bool isHiddenByAncestor() const;

    native::AABB localBounds() const override;
    native::AABB computeBounds(const native::Mat2D& relativeTo) const;

    void update(int64_t dirt) override;
    void onDirty(int64_t dirt) override;
    void updateWorldTransform(bool notify = true) override;
    bool isValidParent(const Component& candidate) const override;
    bool validate() override;
    void visitAncestor(Component& ancestor) override;
    void onAdded() override;
    void onRemoved() override;
    void detachLinks() override;
    std::string defaultName() const override;

    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;
    void writeRuntimeProperties(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                                core::RuntimeIdConverter& idConverter,
                                const core::ExportScope& scope) const override;
    void writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const override;

protected:
    // Told however the state changed, also when an ancestor's walk reached it.
    void collapseChanged() override;
    // Fills out (already cleared) with the vertices in path order.
    virtual void collectVertices(std::vector<VertexPoints>& out);
    // After every build that wrote an outline.
    virtual void pathRebuilt() {}
    void isHoleChanged(bool from, bool to) override;
    void flagsChanged(int64_t from, int64_t to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    // Builds the cached outline; false when there were fewer than two vertices.
    bool rebuild();
    // The vertices of the last build.
    const std::vector<VertexPoints>& builtPoints() const { return points_; }

private:
    void changeShape(Shape* shape);
    Shape* nearestShapeAncestor() const;

    bool isValid_ = false;
    native::Mat2D inversePathTransform_;
    std::unique_ptr<native::RenderPath> renderPath_;
    ComposedPathBuffer commands_;
    std::vector<VertexPoints> points_;
    std::weak_ptr<Component> shape_;
    std::optional<std::vector<std::shared_ptr<PathVertex>>> displayVertices_;
};

}  // namespace kavo::model
