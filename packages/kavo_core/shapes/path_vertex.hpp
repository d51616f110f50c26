#pragma once

#include <memory>

#include "kavo_core/generated/path_vertex_base.hpp"
#include "kavo_core/shapes/path_vertices.hpp"

namespace kavo::model {

class Path;

// A vertex whose parent is a path; its moves and reorders dirty the path.
class PathVertex : public PathVertexBase {
public:
    native::Vec2D translation() const { return {x(), y()}; }
    void setTranslation(const native::Vec2D& point);
    // The skin's deformed position while the vertex is weighted and its
    // path's deformation is not paused; else the stored one.
    native::Vec2D renderTranslation() const;
    // The parent path is skinnable and its deformation is paused.
    bool deformPaused() const;
    // The points the path draws from this vertex.
    virtual VertexPoints points() const {
        const native::Vec2D at = renderTranslation();
        return VertexPoints::straight(at.x, at.y);
    }

    Path* path() const;
    bool isCornerVertex() const { return isCornerVertex_; }
    void setIsCornerVertex(bool value) { isCornerVertex_ = value; }
    // For display and preview vertices, the vertex they stand for; null on
    // document vertices and once that vertex is gone.
    PathVertex* sourceVertex() const;
    void setSourceVertex(PathVertex* source);
    // The document vertex at the end of the source chain.
    const PathVertex& coreVertex() const;
    bool validate() override;
    // The editor's item of the vertex hears when its drawn position may have moved.
    void userDataChanged(ComponentUserData* value) override;
    // "Vertex <1-based index>" in its path, "Orphaned Vertex???" without one.
    std::string timelineName() const;

protected:
    void xChanged(double from, double to) override;
    void yChanged(double from, double to) override;
    void childOrderChanged(const fractional::FractionalIndex& from,
                           const fractional::FractionalIndex& to) override;
    virtual void translationChanged();
    void markGeometryDirty();

private:
    bool isCornerVertex_ = false;
    std::weak_ptr<core::Core> source_;
    std::weak_ptr<ComponentUserData> boundsDelegate_;
};

}  // namespace kavo::model
