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
    // Skin weights are not modelled yet, so the drawn position is the stored one.
    native::Vec2D renderTranslation() const { return translation(); }
    // The points the path draws from this vertex.
    virtual VertexPoints points() const { return VertexPoints::straight(x(), y()); }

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
