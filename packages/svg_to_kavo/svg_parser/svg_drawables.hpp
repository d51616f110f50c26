#pragma once

// The drawable tree the SVG parser yields: a root with its gradient
// definitions, groups, shapes (a recorded path of seven command kinds),
// text containers and chunks, each with its attributes, own transform and
// resolved style. Plain data, owned by the root, read-only once parsed.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavo::svg_to_kavo {

// A 4x4 column-major matrix; only the affine entries 0, 1, 4, 5, 12, 13 vary.
using SvgMatrix = std::array<double, 16>;
SvgMatrix svgMatrix(double a, double b, double c, double d, double e, double f);
SvgMatrix multiply(const SvgMatrix& left, const SvgMatrix& right);

struct SvgPoint {
    double x = 0;
    double y = 0;
    bool operator==(const SvgPoint&) const = default;
};

struct SvgRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const SvgRect&) const = default;
};

enum class SvgPathCommandKind { oval, rect, roundedRect, move, line, cubic, close };

struct SvgPathCommand {
    SvgPathCommandKind kind = SvgPathCommandKind::move;
    // oval, rect, roundedRect: the (outer) rectangle.
    SvgRect rect;
    // roundedRect: bottom-left x, y, bottom-right x, y, top-left x, y, top-right x, y.
    std::array<double, 8> radii{};
    // move, line: the point in p0; cubic: control points p0, p1 and end point p2.
    SvgPoint p0, p1, p2;
    std::string toString() const;
};

// The path of a shape together with the commands that built it (quadratic
// curves and arcs already cubic).
struct SvgRecordedPath {
    std::vector<SvgPathCommand> commands;
};

enum class SvgPaintingStyle { fill, stroke };
enum class SvgStrokeCap { butt, round, square };
enum class SvgStrokeJoin { miter, round, bevel };
enum class SvgFillType { nonZero, evenOdd };
enum class SvgGradientUnits { objectBoundingBox, userSpaceOnUse };
enum class SvgGradientKind { linear, radial };
enum class SvgSpreadMethod { pad, reflect, repeat };

struct SvgGradient {
    SvgGradientKind kind = SvgGradientKind::linear;
    std::vector<double> offsets;
    std::vector<uint32_t> colors;  // 0xAARRGGBB, one per offset
    SvgGradientUnits units = SvgGradientUnits::objectBoundingBox;
    std::optional<SvgMatrix> transform;
    SvgPoint from{0, 0};
    SvgPoint to{1, 0};
    SvgPoint centre{0.5, 0.5};
    double radius = 0.5;
    // Read by nobody; kept so the comparison can name them.
    SvgPoint focal{0.5, 0.5};
    SvgSpreadMethod spread = SvgSpreadMethod::pad;
};

struct SvgPaint {
    SvgPaintingStyle style = SvgPaintingStyle::fill;
    std::optional<uint32_t> color;  // 0xAARRGGBB
    std::shared_ptr<const SvgGradient> gradient;
    std::optional<std::string> gradientReference;
    std::optional<double> strokeWidth;
    std::optional<SvgStrokeCap> cap;
    std::optional<SvgStrokeJoin> join;
    std::optional<double> miterLimit;
    // Gradient paints: the paint's opacity (a shape's own opacity included).
    std::optional<double> opacity;
};

struct SvgTextStyle {
    std::optional<std::string> fontFamily;
    std::optional<int> fontWeight;
    std::optional<bool> italic;
    std::optional<double> fontSize;
};

struct SvgStyle {
    std::optional<SvgPaint> stroke;
    std::optional<SvgPaint> fill;
    SvgFillType fillType = SvgFillType::nonZero;
    // A group's own "opacity"; a shape's is folded into its paints' alpha.
    std::optional<double> groupOpacity;
    // Position in the 29-mode list (clear 0 ... luminosity 28).
    std::optional<int> blendMode;
    std::optional<std::string> clipPath;
    std::optional<std::string> mask;
    SvgTextStyle text;
    std::vector<double> dashArray;
    std::optional<double> dashOffset;
};

using SvgAttributes = std::vector<std::pair<std::string, std::string>>;

enum class SvgDrawableKind { shape, group, textContainer, textChunk, image, root };

class SvgDrawable {
public:
    explicit SvgDrawable(SvgDrawableKind kind) : kind_(kind) {}
    virtual ~SvgDrawable() = default;
    SvgDrawable(const SvgDrawable&) = delete;
    SvgDrawable& operator=(const SvgDrawable&) = delete;

    SvgDrawableKind kind() const { return kind_; }
    // The first attribute of that name, or null.
    const std::string* attribute(std::string_view name) const;
    std::string toString() const;

    SvgAttributes attributes;
    std::optional<SvgMatrix> transform;
    SvgStyle style;

private:
    SvgDrawableKind kind_;
};

class SvgShape final : public SvgDrawable {
public:
    SvgShape() : SvgDrawable(SvgDrawableKind::shape) {}
    SvgRecordedPath path;
    // Tight box of the path geometry.
    SvgRect bounds;
};

struct SvgClipPath {
    std::string reference;  // the text that named it, e.g. url(#c)
};

class SvgGroup : public SvgDrawable {
public:
    SvgGroup() : SvgDrawable(SvgDrawableKind::group) {}
    std::vector<std::unique_ptr<SvgDrawable>> children;
    std::vector<SvgClipPath> clipPaths;
    std::vector<std::unique_ptr<SvgGroup>> masks;

protected:
    explicit SvgGroup(SvgDrawableKind kind) : SvgDrawable(kind) {}
};

struct SvgTextRun {
    std::string text;
    std::size_t styleIndex = 0;
    // A "tspan" with coordinates of its own starts there.
    std::optional<SvgPoint> position;
};

class SvgTextContainer final : public SvgDrawable {
public:
    SvgTextContainer() : SvgDrawable(SvgDrawableKind::textContainer) {}
    SvgPoint position;
    std::vector<SvgStyle> styles;
    std::vector<SvgTextRun> runs;
};

class SvgTextChunk final : public SvgDrawable {
public:
    SvgTextChunk() : SvgDrawable(SvgDrawableKind::textChunk) {}
    std::string text;
};

// An embedded raster image: parsed, never converted.
class SvgImage final : public SvgDrawable {
public:
    SvgImage() : SvgDrawable(SvgDrawableKind::image) {}
};

class SvgRoot final : public SvgGroup {
public:
    SvgRoot() : SvgGroup(SvgDrawableKind::root) {}
    // Gradients by element id.
    std::unordered_map<std::string, std::shared_ptr<const SvgGradient>> definitions;
    // The gradient a paint text such as "url(#g)" names, or null.
    const SvgGradient* findGradient(std::string_view referringText) const;

    // The outermost "svg" element's size in user units and its view box.
    std::optional<double> width;
    std::optional<double> height;
    std::optional<SvgRect> viewBox;
    // How many drawables the document expanded to.
    std::size_t drawableCount = 0;
};

// The id a same-document reference names ("#id", "url(#id)", "url('#id')"),
// or none for anything else (files, URLs).
std::optional<std::string> sameDocumentId(std::string_view reference);

}  // namespace kavo::svg_to_kavo
