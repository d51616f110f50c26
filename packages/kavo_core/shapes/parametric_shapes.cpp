#include <cmath>

#include "kavo_core/shapes/parametric_path.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/shapes/star.hpp"

namespace kavo::model {

// ---- ParametricPath ----

double ParametricPath::width() const {
    return std::isnan(layoutWidth_) ? ParametricPathBase::width() : layoutWidth_;
}

double ParametricPath::height() const {
    return std::isnan(layoutHeight_) ? ParametricPathBase::height() : layoutHeight_;
}

void ParametricPath::controlSize(double width, double height) {
    layoutWidth_ = width;
    layoutHeight_ = height;
    markPathDirty();
}

void ParametricPath::measure(double availableWidth, double availableHeight, double& outWidth,
                             double& outHeight) const {
    outWidth = std::min(availableWidth, ParametricPathBase::width());
    outHeight = std::min(availableHeight, ParametricPathBase::height());
}

bool ParametricPath::hasLayoutSizeOverride() const { return !std::isnan(layoutWidth_) || !std::isnan(layoutHeight_); }

void ParametricPath::resetLayoutSizeOverride() {
    if (hasLayoutSizeOverride()) markPathDirty();
    layoutWidth_ = std::numeric_limits<double>::quiet_NaN();
    layoutHeight_ = std::numeric_limits<double>::quiet_NaN();
}

void ParametricPath::scaleXChanged(double from, double to) {
    ParametricPathBase::scaleXChanged(from, to);
    if (Shape* owner = shape()) owner->markComposerDirty();
}

// ---- Kinds ----

bool Rectangle::exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const {
    const bool answer = RectangleBase::exports(propertyKey, scope);
    if (!answer) return false;
    switch (propertyKey) {
        case cornerRadiusTRPropertyKey:
        case cornerRadiusBLPropertyKey:
        case cornerRadiusBRPropertyKey:
            return !linkCornerRadius();
        default:
            return answer;
    }
}

void Rectangle::collectVertices(std::vector<VertexPoints>& out) {
    rectangleVertices(out, box(),
                      {cornerRadiusTL(), cornerRadiusTR(), cornerRadiusBR(), cornerRadiusBL(), linkCornerRadius()});
}

void Ellipse::collectVertices(std::vector<VertexPoints>& out) { ellipseVertices(out, box()); }

void Triangle::collectVertices(std::vector<VertexPoints>& out) { triangleVertices(out, box()); }

void Polygon::collectVertices(std::vector<VertexPoints>& out) {
    polygonVertices(out, box(), points(), cornerRadius());
}

void Star::collectVertices(std::vector<VertexPoints>& out) {
    starVertices(out, box(), points(), cornerRadius(), innerRadius());
}

}  // namespace kavo::model
