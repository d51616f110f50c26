#pragma once

#include <memory>
#include <tuple>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {

class FFIRenderPath;

enum class TrimPathMode : uint8_t { none, sequential, synchronized };
// Fill or stroke, as the trim effect receives it.
enum class ShapePaintType : uint8_t { fill, stroke };

// A native dash path effect, owned and deleted once.
class FFIDashPath {
public:
    explicit FFIDashPath(RenderBindings& bindings = RenderBindings::instance());
    ~FFIDashPath();
    FFIDashPath(const FFIDashPath&) = delete;
    FFIDashPath& operator=(const FFIDashPath&) = delete;

    void setOffset(double offset);
    void setOffsetIsPercentage(bool value);
    void clearDashArray();
    void addDash(double length, bool lengthIsPercentage);
    void invalidate();
    double pathLength() const;
    // The dashed form of the path (flushed first), as a new path of its factory.
    std::unique_ptr<FFIRenderPath> effectPath(FFIRenderPath& path);
    void dispose();

private:
    RenderBindings& api_;
    NativeHandle effect_;
};

// A native trim path effect; freed when the wrapper goes.
class FFITrimPath {
public:
    explicit FFITrimPath(RenderBindings& bindings = RenderBindings::instance());
    ~FFITrimPath();
    FFITrimPath(const FFITrimPath&) = delete;
    FFITrimPath& operator=(const FFITrimPath&) = delete;

    void setStart(double v);
    void setEnd(double v);
    void setOffset(double v);
    void setMode(TrimPathMode mode);
    void invalidate();
    std::unique_ptr<FFIRenderPath> effectPath(FFIRenderPath& path, ShapePaintType paintKind);

private:
    RenderBindings& api_;
    NativeHandle effect_;
};

// Position, tangent (not normalised) and distance along the path.
using PathMeasureQuery = std::tuple<Vec2D, Vec2D, double>;

class PathMeasure {
public:
    virtual ~PathMeasure() = default;
    virtual double length() const = 0;
    virtual PathMeasureQuery atPercentage(double t) const = 0;
    virtual void dispose() = 0;
    static std::unique_ptr<PathMeasure> make(FFIRenderPath& path, double tolerance = 0.5);
};

// Measures the path as it is when made; later edits are not seen.
class FFIPathMeasure : public PathMeasure {
public:
    FFIPathMeasure(FFIRenderPath& path, double tolerance);
    ~FFIPathMeasure() override;
    FFIPathMeasure(const FFIPathMeasure&) = delete;
    FFIPathMeasure& operator=(const FFIPathMeasure&) = delete;

    double length() const override;
    PathMeasureQuery atPercentage(double t) const override;
    void dispose() override;

private:
    RenderBindings& api_;
    NativeHandle measure_;
};

std::unique_ptr<PathMeasure> makePathMeasure(FFIRenderPath& path, double tolerance);

}  // namespace kavo::native
