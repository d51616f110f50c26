#include "svg_to_kavo/svg_utils/svg_paths.hpp"

#include <stdexcept>
#include <vector>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "kavo_core/shapes/straight_vertex.hpp"
#include "svg_to_kavo/svg_parser/svg_drawables.hpp"
#include "svg_to_kavo/svg_utils/svg_logger.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::svg_to_kavo {
namespace {

std::shared_ptr<model::StraightVertex> straightSvgVertex(native::Vec2D at) {
    auto v = std::make_shared<model::StraightVertex>();
    v->setX(at.x);
    v->setY(at.y);
    return v;
}

std::shared_ptr<model::CubicDetachedVertex> detachedSvgVertex(native::Vec2D at) {
    auto v = std::make_shared<model::CubicDetachedVertex>();
    v->setX(at.x);
    v->setY(at.y);
    return v;
}

native::Vec2D svgVertexPosition(const model::PathVertex& v) { return {v.x(), v.y()}; }

// The contour being collected and the output it completes into.
class SvgContour {
public:
    SvgContour(model::KavoFile& file, std::vector<std::shared_ptr<model::Path>>& out) : file_(file), out_(out) {}

    std::vector<std::shared_ptr<model::PathVertex>> vertices;

    void complete(bool closed) {
        if (vertices.empty()) return;
        auto path = std::make_shared<model::PointsPath>();
        path->setIsClosed(closed);
        path->setX(0);
        path->setY(0);
        file_.addObject(path);
        if (closed && vertices.size() > 1) {
            const auto& first = *vertices.front();
            const auto& last = *vertices.back();
            if (first.x() == last.x() && first.y() == last.y()) {
                vertices.front() = mergeFirstAndLastVertices(first, last);
                vertices.pop_back();
            }
        }
        for (auto& v : vertices) {
            file_.addObject(v);
            path->appendChild(*v);
        }
        out_.push_back(std::move(path));
        vertices.clear();
    }

private:
    model::KavoFile& file_;
    std::vector<std::shared_ptr<model::Path>>& out_;
};

template <class T>
std::shared_ptr<T> parametricSvgPath(const SvgRect& r, native::Vec2D origin) {
    auto shape = std::make_shared<T>();
    shape->setX(r.left + r.width() / 2 - origin.x);
    shape->setY(r.top + r.height() / 2 - origin.y);
    shape->setWidth(r.right - r.left);
    shape->setHeight(r.bottom - r.top);
    return shape;
}

}  // namespace

std::shared_ptr<model::PathVertex> mergeFirstAndLastVertices(const model::PathVertex& first,
                                                             const model::PathVertex& last) {
    const native::Vec2D at = svgVertexPosition(first);
    auto merged = detachedSvgVertex(at);
    native::Vec2D out = at, in = at;
    if (const auto* f = dynamic_cast<const model::CubicDetachedVertex*>(&first)) out = f->outPoint();
    if (const auto* l = dynamic_cast<const model::CubicDetachedVertex*>(&last)) in = l->inPoint();
    if (out == in && out == at) return straightSvgVertex(at);
    merged->setOutPoint(out);
    merged->setInPoint(in);
    return merged;
}

std::vector<std::shared_ptr<model::Path>> getPaths(model::KavoFile& file, const SvgRecordedPath& path,
                                                   native::Vec2D origin) {
    std::vector<std::shared_ptr<model::Path>> out;
    SvgContour contour(file, out);
    std::optional<native::Vec2D> pendingMove;
    auto local = [&](SvgPoint p) { return native::Vec2D{p.x - origin.x, p.y - origin.y}; };
    for (const auto& c : path.commands) {
        switch (c.kind) {
            case SvgPathCommandKind::oval:
                if (path.commands.size() != 1) throw std::runtime_error("wtf");
                out.push_back(file.addObject(parametricSvgPath<model::Ellipse>(c.rect, origin)));
                break;
            case SvgPathCommandKind::rect:
                out.push_back(file.addObject(parametricSvgPath<model::Rectangle>(c.rect, origin)));
                break;
            case SvgPathCommandKind::roundedRect: {
                std::vector<double> distinct;
                for (double r : c.radii) {
                    if (std::find(distinct.begin(), distinct.end(), r) == distinct.end()) distinct.push_back(r);
                }
                if (distinct.size() > 1) svgLog().warning("funky radius setup");
                auto rect = parametricSvgPath<model::Rectangle>(c.rect, origin);
                rect->setLinkCornerRadius(true);
                rect->setCornerRadiusTL(distinct.front());
                out.push_back(file.addObject(rect));
                break;
            }
            case SvgPathCommandKind::move:
                contour.complete(false);
                pendingMove = local(c.p0);
                break;
            case SvgPathCommandKind::line:
                if (pendingMove) contour.vertices.push_back(straightSvgVertex(*pendingMove));
                contour.vertices.push_back(straightSvgVertex(local(c.p0)));
                pendingMove.reset();
                break;
            case SvgPathCommandKind::cubic: {
                const native::Vec2D c1 = local(c.p0);
                if (pendingMove) {
                    auto start = detachedSvgVertex(*pendingMove);
                    start->setOutPoint(c1);
                    contour.vertices.push_back(start);
                }
                if (!contour.vertices.empty()) {
                    auto& last = contour.vertices.back();
                    auto replaced = detachedSvgVertex(svgVertexPosition(*last));
                    if (const auto* cubic = dynamic_cast<const model::CubicDetachedVertex*>(last.get())) {
                        replaced->setInPoint(cubic->inPoint());
                    }
                    replaced->setOutPoint(c1);
                    last = replaced;
                }
                auto end = detachedSvgVertex(local(c.p2));
                end->setInPoint(local(c.p1));
                contour.vertices.push_back(end);
                pendingMove.reset();
                break;
            }
            case SvgPathCommandKind::close:
                contour.complete(true);
                pendingMove.reset();
                break;
        }
    }
    contour.complete(false);
    return out;
}

}  // namespace kavo::svg_to_kavo
