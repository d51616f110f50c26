#pragma once

// Attribute values of SVG: numbers, lengths, colours, transform lists and
// path data. Every reader is total: malformed text gives none (or, for path
// data, the commands before the error).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "svg_to_kavo/svg_parser/svg_drawables.hpp"

namespace kavo::svg_to_kavo {

// What percentages and font-relative units are measured against.
struct SvgLengthContext {
    double viewportWidth = 100;
    double viewportHeight = 100;
    double fontSize = 16;
};

enum class SvgAxis { x, y, other };

std::optional<double> parseSvgNumber(std::string_view text);
// A length in user units: px, pt, pc, mm, cm, in, em, ex or a percentage.
std::optional<double> parseSvgLength(std::string_view text, const SvgLengthContext& context,
                                     SvgAxis axis);
// A colour as 0xAARRGGBB; "currentColor" takes `current`.
std::optional<uint32_t> parseSvgColor(std::string_view text, uint32_t current = 0xFF000000u);
// The colour with its alpha multiplied by `factor` (clamped to 0..1).
uint32_t scaleSvgAlpha(uint32_t color, double factor);
// A transform list; none when malformed (SVG then ignores the attribute).
std::optional<SvgMatrix> parseSvgTransform(std::string_view text);
// Path data; at the first error the path ends (SVG draws up to it).
SvgRecordedPath parseSvgPathData(std::string_view text);
// Space or comma separated numbers ("points", "viewBox", dash arrays); stops at the first bad one.
std::vector<double> parseSvgNumberList(std::string_view text);

// Path builder used by path data and the basic shapes; arcs and quadratic
// curves become cubic segments.
class SvgPathBuilder {
public:
    void moveTo(SvgPoint p);
    void lineTo(SvgPoint p);
    void cubicTo(SvgPoint c1, SvgPoint c2, SvgPoint p);
    void quadTo(SvgPoint q, SvgPoint p);
    void arcTo(double rx, double ry, double xAxisRotationDegrees, bool largeArc, bool sweep, SvgPoint p);
    void close();
    SvgPoint current() const { return current_; }
    SvgRecordedPath take() { return std::move(path_); }

private:
    void ensureStarted();
    SvgRecordedPath path_;
    SvgPoint current_;
    SvgPoint start_;
    bool open_ = false;      // a subpath is under way
    bool closed_ = false;    // the last command closed one
};

// Tight box of the path's geometry (curve extrema, not control points).
SvgRect svgPathBounds(const SvgRecordedPath& path);

}  // namespace kavo::svg_to_kavo
