#pragma once

// The recorded path of one SVG shape as path components of a Shape: one
// PointsPath per contour, or an Ellipse or Rectangle for a basic shape.
#include <memory>
#include <vector>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {
class KavoFile;
class Path;
class PathVertex;
}  // namespace kavo::model

namespace kavo::svg_to_kavo {

struct SvgRecordedPath;

// Components registered with `file`, not yet attached; coordinates relative
// to `origin`. Throws std::runtime_error("wtf") for an oval that is not the
// path's only command.
std::vector<std::shared_ptr<model::Path>> getPaths(model::KavoFile& file, const SvgRecordedPath& path,
                                                   native::Vec2D origin);

// The one vertex that replaces the coinciding first and last vertices of a
// closed contour (not registered).
std::shared_ptr<model::PathVertex> mergeFirstAndLastVertices(const model::PathVertex& first,
                                                             const model::PathVertex& last);

}  // namespace kavo::svg_to_kavo
