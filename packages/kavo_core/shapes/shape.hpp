#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/generated/shape_base.hpp"
#include "kavo_core/shapes/composed_path.hpp"

namespace kavo::native {
class RenderPath;
}

namespace kavo::model {

class Fill;
class KavoFile;
class Path;
class Shape;
class ShapePaint;
class Stroke;

// Which of the shape's composed paths a paint draws.
enum class ComposedPathKind : uint8_t { local, world, localClockwise };

// The least a fill or stroke offers the shape that draws it.
class ShapePaintLink {
public:
    virtual ~ShapePaintLink() = default;
    virtual bool isVisible() const = 0;
    virtual ComposedPathKind wantedPath() const = 0;
    // Local paths arrive with the shape's world transform applied to the renderer.
    virtual void draw(native::Renderer& renderer, native::RenderPath& path) = 0;
};

// Joins the outlines of a shape's paths into its local, world and clockwise
// paths. Rebuilt once after the paths change, when first read; the buffers
// and native paths are reset and refilled, never replaced.
class PathComposer {
public:
    explicit PathComposer(Shape& shape);
    ~PathComposer();
    PathComposer(const PathComposer&) = delete;
    PathComposer& operator=(const PathComposer&) = delete;

    void markDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }
    // Rebuilds when dirty.
    void ensure();
    const ComposedPathBuffer& local() { return part(ComposedPathKind::local).buffer; }
    const ComposedPathBuffer& world() { return part(ComposedPathKind::world).buffer; }
    const ComposedPathBuffer& localClockwise() { return part(ComposedPathKind::localClockwise).buffer; }
    // Null without a render factory.
    native::RenderPath* renderPath(ComposedPathKind kind) { return part(kind).render.get(); }

private:
    struct Part {
        ComposedPathBuffer buffer;
        std::unique_ptr<native::RenderPath> render;
        void reset();
        void flush();
    };
    Part& part(ComposedPathKind kind);
    void recompute();

    Shape& shape_;
    bool dirty_ = true;
    Part parts_[3];
};

// A drawable of one or more paths, painted by its fills and strokes.
class Shape : public ShapeBase {
public:
    Shape();
    ~Shape() override;

    // The live paths that joined, in child order.
    std::vector<Path*> paths() const;
    void addPath(Path& path);
    void removePath(Path& path);
    void markComposerDirty();
    void pathCollapseChanged() { markComposerDirty(); }
    PathComposer& composer() { return composer_; }

    // Which composed paths are built; the paints' wishes, local when none.
    bool wantsLocalPath() const;
    bool wantsWorldPath() const;
    bool wantsClockwisePath() const;

    void addPaint(const std::shared_ptr<ShapePaintLink>& paint);
    void removePaint(const ShapePaintLink& paint);

    // The fills and strokes among the children, in child order.
    const std::vector<ShapePaint*>& shapePaints() const { return shapePaints_; }
    // Re-collects them; tells `shapePaintsChanged` only when they changed.
    void updateShapePaints();
    // Drawing order: legacy (version 0) fills, then legacy strokes, each
    // newer paint right after the paint before it in child order.
    const std::vector<ShapePaint*>& sortedShapePaints();
    // A paint changed which path it wants or how it draws.
    void paintChanged();
    // New-style paints coloured by a new solid colour, added and appended
    // in one batch of `context` (else the shape's document, which must be
    // present). A new fill is clockwise.
    std::shared_ptr<Fill> createFill(int64_t color, KavoFile* context = nullptr);
    std::shared_ptr<Stroke> createStroke(int64_t color, bool roundCap = false, bool roundJoin = false);
    std::function<void()> shapePaintsChanged;

    // The world box of the paths, cached until they change; a shape without
    // an outline is the point of its world translation.
    native::AABB worldBounds() const;
    // Drops the cached bounds and tells the editor's items of the shape and
    // of its paths.
    void markBoundsDirty();

    // Secondary tests ask the drawables above; a primary test needs the point
    // in the world bounds, the drawables above and the outline itself.
    bool hitTestPoint(const native::Vec2D& point, bool clipOnly, bool isPrimary) const override;
    bool hitTestAABB(const native::Vec2D& point) const;
    // Whether the filled outline covers a pixel centre within two units.
    bool hitTestHiFi(const native::Vec2D& point) const;
    std::optional<native::AABB> paintedWorldBounds() const override;

    void render(native::Renderer& renderer) override;
    void update(int64_t dirt) override;
    void sortChildren() override;
    bool hidesWithShapesAndImages() const override { return true; }
    std::string defaultName() const override { return "Shape"; }
    void detachLinks() override;

private:
    bool wants(ComposedPathKind kind) const;
    std::vector<Component*> clippingDependents() const;

    PathComposer composer_;
    ComponentLinks paths_;
    std::vector<std::weak_ptr<ShapePaintLink>> paints_;
    std::vector<ShapePaint*> shapePaints_;
    std::optional<std::vector<ShapePaint*>> sortedPaints_;
    mutable std::optional<native::AABB> bounds_;
};

}  // namespace kavo::model
