#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_native/hit/path_interface.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"
#include "kavo_native/math/segment2d.hpp"

// The render contracts everything that draws at run time goes through.
namespace kavo::native {

// How content is fitted into a frame.
enum class Fit : uint8_t { fill, contain, cover, fitWidth, fitHeight, none, scaleDown, layout };

// Each of x and y from -1 to 1.
struct Alignment {
    double x = 0;
    double y = 0;
};

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// 32-bit ARGB, alpha in the top byte.
using Color = uint32_t;

enum class PathFillType : uint8_t { nonZero, evenOdd, clockWise };
enum class PaintingStyle : uint8_t { stroke, fill };
enum class StrokeJoin : uint8_t { miter, round, bevel };
enum class StrokeCap : uint8_t { butt, round, square };
enum class StrokePosition : uint8_t { inside, center, outside };
enum class BlendMode : uint8_t {
    clear,
    src,
    dst,
    srcOver,
    dstOver,
    srcIn,
    dstIn,
    srcOut,
    dstOut,
    srcATop,
    dstATop,
    xor_,
    plus,
    modulate,
    screen,
    overlay,
    darken,
    lighten,
    colorDodge,
    colorBurn,
    hardLight,
    softLight,
    difference,
    exclusion,
    multiply,
    hue,
    saturation,
    color,
    luminosity
};
enum class MaskMode : uint8_t { alpha, invertedAlpha, luminance, invertedLuminance };

enum class ImageSamplerWrap : uint8_t { clamp, repeat, mirror };
enum class ImageSamplerFilter : uint8_t { bilinear, nearest };

struct ImageSampler {
    ImageSamplerWrap wrapX = ImageSamplerWrap::clamp;
    ImageSamplerWrap wrapY = ImageSamplerWrap::clamp;
    ImageSamplerFilter filter = ImageSamplerFilter::bilinear;

    int key() const {
        return static_cast<int>(wrapX) + 3 * static_cast<int>(wrapY) + 9 * static_cast<int>(filter);
    }
    static ImageSampler fromKey(int key);
    bool operator==(const ImageSampler&) const = default;
};

// Immutable gradients; a paint compares them by identity.
struct RenderGradient {
    RenderGradient(Vec2D start, std::vector<Color> colors, std::vector<double> stops)
        : start(start), colors(std::move(colors)), stops(std::move(stops)) {}
    virtual ~RenderGradient() = default;
    Vec2D start;  // the centre of a radial gradient
    std::vector<Color> colors;
    std::vector<double> stops;
};

struct RenderLinearGradient : RenderGradient {
    RenderLinearGradient(Vec2D start, Vec2D end, std::vector<Color> colors,
                         std::vector<double> stops)
        : RenderGradient(start, std::move(colors), std::move(stops)), end(end) {}
    Vec2D end;
};

struct RenderRadialGradient : RenderGradient {
    RenderRadialGradient(Vec2D center, double radius, std::vector<Color> colors,
                         std::vector<double> stops)
        : RenderGradient(center, std::move(colors), std::move(stops)), radius(radius) {}
    double radius;
};

class RenderImage {
public:
    virtual ~RenderImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void dispose() = 0;
};

class RenderPath : public PathInterface {
public:
    // The control polygon of a unit circle as four cubics.
    static const Vec2D unitCircle[13];

    virtual void setFillType(PathFillType type) = 0;
    virtual PathFillType fillType() const = 0;
    virtual void reset() = 0;
    virtual void addPath(RenderPath& other, const Mat2D& transform) = 0;
    virtual AABB computeBounds(const Mat2D& transform) = 0;
    virtual bool hitTest(const Vec2D& point, double radius, const Mat2D& transform) = 0;
    virtual std::vector<PathCommand> commands() = 0;

    // Helpers on top of the commands; they only append.
    void move(const Vec2D& point) { moveTo(point.x, point.y); }
    void addRect(const Rect& rect);
    void addOval(const Rect& rect);
    void addArc(const Vec2D& center, double radius, double startAngle, double sweepAngle);
};

class RenderPaint {
public:
    virtual ~RenderPaint() = default;
    virtual void setStyle(PaintingStyle v) = 0;
    virtual void setColor(Color v) = 0;
    virtual void setThickness(double v) = 0;
    virtual void setJoin(StrokeJoin v) = 0;
    virtual void setCap(StrokeCap v) = 0;
    virtual void setBlendMode(BlendMode v) = 0;
    virtual void setFeather(double v) = 0;
    virtual void setAdditiveness(double v) = 0;
    virtual void setStrokePosition(StrokePosition v) = 0;
    virtual void setGradient(std::shared_ptr<const RenderGradient> v) = 0;
};

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    virtual int count() const = 0;
    virtual void dispose() = 0;
};

class Factory;

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual Factory& factory() = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void transform(const Mat2D& m) = 0;
    virtual void clipPath(RenderPath& path) = 0;
    virtual void drawPath(RenderPath& path, RenderPaint& paint) = 0;
    virtual void drawImage(RenderImage& image, BlendMode blendMode, double opacity,
                           std::optional<ImageSampler> sampler = std::nullopt,
                           std::optional<double> additiveness = std::nullopt) = 0;
    virtual void drawImageMesh(RenderImage& image, RenderBuffer& vertices, RenderBuffer& uvs,
                               RenderBuffer& indices, BlendMode blendMode, double opacity,
                               std::optional<ImageSampler> sampler = std::nullopt,
                               std::optional<double> additiveness = std::nullopt) = 0;
    virtual void modulateOpacity(double value) = 0;
    virtual bool beginMask(MaskMode mode, const AABB& bounds, uint64_t handle,
                           double resolution) = 0;
    virtual void beginMaskSource() = 0;
    virtual void endMask() = 0;

    // Helpers, once for every renderer.
    void translate(double x, double y) { transform(Mat2D::fromTranslate(x, y)); }
    void rotate(double angle);
    void scale(double s) { transform(Mat2D::fromScale(s, s)); }
    void align(Fit fit, Alignment alignment, const AABB& frame, const AABB& content) {
        transform(computeAlignment(fit, alignment, frame, content));
    }
    static Mat2D computeAlignment(Fit fit, Alignment alignment, const AABB& frame,
                                  const AABB& content);
    void drawRect(const Rect& rect, RenderPaint& paint);
    void clipRect(const Rect& rect);
    void drawLine(const Vec2D& from, const Vec2D& to, RenderPaint& paint);
    void drawCircle(const Vec2D& center, double radius, RenderPaint& paint);
};

class Factory {
public:
    virtual ~Factory() = default;
    virtual std::unique_ptr<RenderPath> makePath(bool initializeNative = false) = 0;
    virtual std::unique_ptr<RenderPaint> makePaint() = 0;
    // Null when the bytes cannot be decoded.
    virtual std::unique_ptr<RenderImage> decodeImage(const std::vector<uint8_t>& bytes) = 0;
    // Null when count < 1.
    virtual std::unique_ptr<RenderBuffer> makeVertexBuffer(int count) = 0;
    virtual std::unique_ptr<RenderBuffer> makeIndexBuffer(int count) = 0;
    // Called after a runtime file was decoded through this factory.
    virtual void completedDecodingFile(bool success) { (void)success; }
    virtual bool isSupported() const = 0;
};

}  // namespace kavo::native
