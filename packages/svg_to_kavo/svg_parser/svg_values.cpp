#include "svg_to_kavo/svg_parser/svg_values.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

namespace kavo::svg_to_kavo {
namespace {

constexpr double kSvgPi = 3.14159265358979323846;

bool isSvgSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimSvg(std::string_view text) {
    while (!text.empty() && isSvgSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSvgSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string lowerSvg(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads one number of SVG's grammar at `pos` (sign, digits, fraction,
// exponent); "1.5.5" reads as 1.5 then .5.
std::optional<double> readSvgNumber(std::string_view text, std::size_t& pos) {
    std::size_t i = pos;
    const std::size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    }
    if (!digits) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    std::string_view number = text.substr(begin, i - begin);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = (number.front() == '-') ? -HUGE_VAL : HUGE_VAL;
    } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    pos = i;
    return value;
}

void skipSvgSeparators(std::string_view text, std::size_t& pos, bool comma = true) {
    while (pos < text.size() && isSvgSpace(text[pos])) ++pos;
    if (comma && pos < text.size() && text[pos] == ',') {
        ++pos;
        while (pos < text.size() && isSvgSpace(text[pos])) ++pos;
    }
}

const std::unordered_map<std::string, uint32_t>& namedSvgColors() {
    static const std::unordered_map<std::string, uint32_t> colors = {
        {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
        {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
        {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
        {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
        {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
        {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
        {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
        {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00},
        {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F},
        {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F},
        {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
        {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
        {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF},
        {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520},
        {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F},
        {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082},
        {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5},
        {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
        {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
        {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
        {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899},
        {"lightslategrey", 0x778899}, {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0},
        {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF},
        {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD},
        {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
        {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
        {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
        {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
        {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500},
        {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
        {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
        {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
        {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xFF0000},
        {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
        {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
        {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
        {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4},
        {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347},
        {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
        {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
    };
    return colors;
}

int clampSvgChannel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

uint32_t packSvgColor(double a, double r, double g, double b) {
    return (static_cast<uint32_t>(clampSvgChannel(a)) << 24) | (static_cast<uint32_t>(clampSvgChannel(r)) << 16) |
           (static_cast<uint32_t>(clampSvgChannel(g)) << 8) | static_cast<uint32_t>(clampSvgChannel(b));
}

std::optional<uint32_t> parseHexSvgColor(std::string_view hex) {
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    auto digit = [&](std::size_t i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[i])));
        return static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    };
    if (hex.size() == 3 || hex.size() == 4) {
        uint32_t out = 0xFF000000u;
        for (std::size_t i = 0; i < 3; ++i) out |= (digit(i) * 17) << (16 - 8 * i);
        if (hex.size() == 4) out = (out & 0x00FFFFFFu) | ((digit(3) * 17) << 24);
        return out;
    }
    if (hex.size() == 6 || hex.size() == 8) {
        uint32_t out = 0xFF000000u;
        for (std::size_t i = 0; i < 3; ++i) out |= (digit(2 * i) * 16 + digit(2 * i + 1)) << (16 - 8 * i);
        if (hex.size() == 8) out = (out & 0x00FFFFFFu) | ((digit(6) * 16 + digit(7)) << 24);
        return out;
    }
    return std::nullopt;
}

double hueToSvgRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// rgb(), rgba(), hsl(), hsla() with comma or space separated arguments.
std::optional<uint32_t> parseSvgColorFunction(const std::string& name, std::string_view args) {
    std::vector<std::pair<double, bool>> values;  // value, was a percentage
    std::size_t pos = 0;
    while (true) {
        skipSvgSeparators(args, pos, false);
        if (pos >= args.size()) break;
        if (args[pos] == ',' || args[pos] == '/') {
            ++pos;
            continue;
        }
        const auto number = readSvgNumber(args, pos);
        if (!number) return std::nullopt;
        bool percent = pos < args.size() && args[pos] == '%';
        if (percent) ++pos;
        if (name.rfind("hsl", 0) == 0 && values.empty()) {
            while (pos < args.size() && std::isalpha(static_cast<unsigned char>(args[pos]))) ++pos;  // "deg"
        }
        values.emplace_back(*number, percent);
    }
    if (values.size() != 3 && values.size() != 4) return std::nullopt;
    double alpha = 255;
    if (values.size() == 4) alpha = (values[3].second ? values[3].first / 100 : values[3].first) * 255;
    if (name == "rgb" || name == "rgba") {
        auto channel = [](const std::pair<double, bool>& v) { return v.second ? v.first * 255 / 100 : v.first; };
        return packSvgColor(alpha, channel(values[0]), channel(values[1]), channel(values[2]));
    }
    if (name == "hsl" || name == "hsla") {
        const double h = std::fmod(std::fmod(values[0].first, 360) + 360, 360) / 360;
        const double s = std::clamp(values[1].first / 100, 0.0, 1.0);
        const double l = std::clamp(values[2].first / 100, 0.0, 1.0);
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        return packSvgColor(alpha, hueToSvgRgb(p, q, h + 1.0 / 3) * 255, hueToSvgRgb(p, q, h) * 255,
                            hueToSvgRgb(p, q, h - 1.0 / 3) * 255);
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> parseSvgNumber(std::string_view text) {
    text = trimSvg(text);
    std::size_t pos = 0;
    auto value = readSvgNumber(text, pos);
    if (!value || pos != text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseSvgLength(std::string_view text, const SvgLengthContext& context, SvgAxis axis) {
    text = trimSvg(text);
    std::size_t pos = 0;
    auto value = readSvgNumber(text, pos);
    if (!value) return std::nullopt;
    const std::string unit = lowerSvg(trimSvg(text.substr(pos)));
    if (unit.empty() || unit == "px") return value;
    if (unit == "pt") return *value * 4.0 / 3.0;
    if (unit == "pc") return *value * 16.0;
    if (unit == "mm") return *value * 96.0 / 25.4;
    if (unit == "cm") return *value * 96.0 / 2.54;
    if (unit == "in") return *value * 96.0;
    if (unit == "em") return *value * context.fontSize;
    if (unit == "ex") return *value * context.fontSize / 2;
    if (unit == "%") {
        double base = 0;
        switch (axis) {
            case SvgAxis::x: base = context.viewportWidth; break;
            case SvgAxis::y: base = context.viewportHeight; break;
            case SvgAxis::other:
                base = std::hypot(context.viewportWidth, context.viewportHeight) / std::sqrt(2.0);
                break;
        }
        return *value / 100 * base;
    }
    return std::nullopt;
}

std::optional<uint32_t> parseSvgColor(std::string_view text, uint32_t current) {
    text = trimSvg(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') return parseHexSvgColor(text.substr(1));
    const std::string lower = lowerSvg(text);
    if (lower == "currentcolor") return current;
    if (lower == "transparent") return 0x00000000u;
    const auto open = lower.find('(');
    if (open != std::string::npos) {
        if (lower.back() != ')') return std::nullopt;
        return parseSvgColorFunction(std::string(trimSvg(std::string_view(lower).substr(0, open))),
                                     std::string_view(lower).substr(open + 1, lower.size() - open - 2));
    }
    const auto& named = namedSvgColors();
    const auto it = named.find(lower);
    if (it == named.end()) return std::nullopt;
    return 0xFF000000u | it->second;
}

uint32_t scaleSvgAlpha(uint32_t color, double factor) {
    if (factor >= 1) return color;
    const double alpha = static_cast<double>(color >> 24) * std::clamp(factor, 0.0, 1.0);
    return (color & 0x00FFFFFFu) | (static_cast<uint32_t>(std::lround(alpha)) << 24);
}

SvgMatrix svgMatrix(double a, double b, double c, double d, double e, double f) {
    SvgMatrix m{};
    m[0] = a;
    m[1] = b;
    m[4] = c;
    m[5] = d;
    m[10] = 1;
    m[12] = e;
    m[13] = f;
    m[15] = 1;
    return m;
}

SvgMatrix multiply(const SvgMatrix& l, const SvgMatrix& r) {
    return svgMatrix(l[0] * r[0] + l[4] * r[1], l[1] * r[0] + l[5] * r[1], l[0] * r[4] + l[4] * r[5],
                     l[1] * r[4] + l[5] * r[5], l[0] * r[12] + l[4] * r[13] + l[12],
                     l[1] * r[12] + l[5] * r[13] + l[13]);
}

std::optional<SvgMatrix> parseSvgTransform(std::string_view text) {
    SvgMatrix result = svgMatrix(1, 0, 0, 1, 0, 0);
    std::size_t pos = 0;
    while (true) {
        skipSvgSeparators(text, pos);
        if (pos >= text.size()) return result;
        std::size_t nameEnd = pos;
        while (nameEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
        const std::string name(text.substr(pos, nameEnd - pos));
        pos = nameEnd;
        skipSvgSeparators(text, pos, false);
        if (pos >= text.size() || text[pos] != '(') return std::nullopt;
        ++pos;
        std::vector<double> args;
        while (true) {
            skipSvgSeparators(text, pos, false);
            if (pos < text.size() && text[pos] == ')') {
                ++pos;
                break;
            }
            const auto number = readSvgNumber(text, pos);
            if (!number) return std::nullopt;
            args.push_back(*number);
            skipSvgSeparators(text, pos);
        }
        SvgMatrix m;
        const auto n = args.size();
        if (name == "matrix" && n == 6) {
            m = svgMatrix(args[0], args[1], args[2], args[3], args[4], args[5]);
        } else if (name == "translate" && (n == 1 || n == 2)) {
            m = svgMatrix(1, 0, 0, 1, args[0], n == 2 ? args[1] : 0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            m = svgMatrix(args[0], 0, 0, n == 2 ? args[1] : args[0], 0, 0);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double a = args[0] * kSvgPi / 180;
            m = svgMatrix(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
            if (n == 3) {
                m = multiply(multiply(svgMatrix(1, 0, 0, 1, args[1], args[2]), m),
                             svgMatrix(1, 0, 0, 1, -args[1], -args[2]));
            }
        } else if (name == "skewX" && n == 1) {
            m = svgMatrix(1, 0, std::tan(args[0] * kSvgPi / 180), 1, 0, 0);
        } else if (name == "skewY" && n == 1) {
            m = svgMatrix(1, std::tan(args[0] * kSvgPi / 180), 0, 1, 0, 0);
        } else {
            return std::nullopt;
        }
        result = multiply(result, m);
    }
}

std::vector<double> parseSvgNumberList(std::string_view text) {
    std::vector<double> out;
    std::size_t pos = 0;
    while (true) {
        skipSvgSeparators(text, pos);
        if (pos >= text.size()) break;
        const auto number = readSvgNumber(text, pos);
        if (!number) break;
        out.push_back(*number);
    }
    return out;
}

// ---- Path building ----

void SvgPathBuilder::ensureStarted() {
    if (!open_) moveTo(current_);
}

void SvgPathBuilder::moveTo(SvgPoint p) {
    SvgPathCommand c;
    c.kind = SvgPathCommandKind::move;
    c.p0 = p;
    path_.commands.push_back(c);
    current_ = start_ = p;
    open_ = true;
    closed_ = false;
}

void SvgPathBuilder::lineTo(SvgPoint p) {
    ensureStarted();
    SvgPathCommand c;
    c.kind = SvgPathCommandKind::line;
    c.p0 = p;
    path_.commands.push_back(c);
    current_ = p;
}

void SvgPathBuilder::cubicTo(SvgPoint c1, SvgPoint c2, SvgPoint p) {
    ensureStarted();
    SvgPathCommand c;
    c.kind = SvgPathCommandKind::cubic;
    c.p0 = c1;
    c.p1 = c2;
    c.p2 = p;
    path_.commands.push_back(c);
    current_ = p;
}

void SvgPathBuilder::quadTo(SvgPoint q, SvgPoint p) {
    const SvgPoint s = current_;
    cubicTo({s.x + 2.0 / 3 * (q.x - s.x), s.y + 2.0 / 3 * (q.y - s.y)},
            {p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)}, p);
}

// Endpoint to centre parameterisation, then one cubic per quarter turn at most.
void SvgPathBuilder::arcTo(double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, SvgPoint p) {
    const SvgPoint s = current_;
    if (s == p) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        lineTo(p);
        return;
    }
    const double phi = std::fmod(rotationDegrees, 360) * kSvgPi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (s.x - p.x) / 2;
    const double dy = (s.y - p.y) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (largeArc == sweep) coef = -coef;
    const double cx1 = coef * rx * y1 / ry;
    const double cy1 = -coef * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (s.x + p.x) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (s.y + p.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0) delta -= 2 * kSvgPi;
    if (sweep && delta < 0) delta += 2 * kSvgPi;
    if (!std::isfinite(delta) || !std::isfinite(theta1)) {
        lineTo(p);
        return;
    }
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kSvgPi / 2) - 1e-9)));
    const double step = delta / segments;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto map = [&](double x, double y) {
        return SvgPoint{cosPhi * rx * x - sinPhi * ry * y + cx, sinPhi * rx * x + cosPhi * ry * y + cy};
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double c0 = std::cos(t), s0 = std::sin(t);
        const double c1 = std::cos(t + step), s1 = std::sin(t + step);
        const SvgPoint end = i == segments - 1 ? p : map(c1, s1);
        cubicTo(map(c0 - k * s0, s0 + k * c0), map(c1 + k * s1, s1 - k * c1), end);
        t += step;
    }
}

void SvgPathBuilder::close() {
    if (!open_) return;
    SvgPathCommand c;
    c.kind = SvgPathCommandKind::close;
    path_.commands.push_back(c);
    current_ = start_;
    open_ = false;
    closed_ = true;
}

SvgRecordedPath parseSvgPathData(std::string_view text) {
    SvgPathBuilder b;
    std::size_t pos = 0;
    char command = 0;
    SvgPoint lastControl;
    char lastKind = 0;  // 'C' or 'Q' when the previous segment leaves a control point
    auto number = [&]() -> std::optional<double> {
        skipSvgSeparators(text, pos);
        return readSvgNumber(text, pos);
    };
    auto flag = [&]() -> std::optional<bool> {
        skipSvgSeparators(text, pos);
        if (pos < text.size() && (text[pos] == '0' || text[pos] == '1')) return text[pos++] == '1';
        return std::nullopt;
    };
    bool first = true;
    while (true) {
        skipSvgSeparators(text, pos, false);
        if (pos >= text.size()) break;
        const char c = text[pos];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            command = c;
            ++pos;
        } else if (command == 0 || command == 'z' || command == 'Z') {
            break;  // numbers with no command before them
        } else if (command == 'M') {
            command = 'L';
        } else if (command == 'm') {
            command = 'l';
        }
        if (first && command != 'M' && command != 'm') break;
        first = false;
        const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
        const SvgPoint cur = b.current();
        auto point = [&](std::optional<double> x, std::optional<double> y) -> std::optional<SvgPoint> {
            if (!x || !y) return std::nullopt;
            return rel ? SvgPoint{cur.x + *x, cur.y + *y} : SvgPoint{*x, *y};
        };
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        char kind = 0;
        if (upper == 'Z') {
            b.close();
        } else if (upper == 'M' || upper == 'L' || upper == 'T') {
            auto x = number();
            auto p = point(x, number());
            if (!p) break;
            if (upper == 'M') {
                b.moveTo(*p);
            } else if (upper == 'L') {
                b.lineTo(*p);
            } else {
                const SvgPoint q = lastKind == 'Q' ? SvgPoint{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y}
                                                   : cur;
                b.quadTo(q, *p);
                lastControl = q;
                kind = 'Q';
            }
        } else if (upper == 'H' || upper == 'V') {
            auto v = number();
            if (!v) break;
            if (upper == 'H') b.lineTo({rel ? cur.x + *v : *v, cur.y});
            else b.lineTo({cur.x, rel ? cur.y + *v : *v});
        } else if (upper == 'C' || upper == 'S') {
            std::optional<SvgPoint> c1;
            if (upper == 'C') {
                auto x = number();
                c1 = point(x, number());
                if (!c1) break;
            } else {
                c1 = lastKind == 'C' ? SvgPoint{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y} : cur;
            }
            auto x2 = number();
            auto c2 = point(x2, number());
            if (!c2) break;
            auto x = number();
            auto p = point(x, number());
            if (!p) break;
            b.cubicTo(*c1, *c2, *p);
            lastControl = *c2;
            kind = 'C';
        } else if (upper == 'Q') {
            auto qx = number();
            auto q = point(qx, number());
            if (!q) break;
            auto x = number();
            auto p = point(x, number());
            if (!p) break;
            b.quadTo(*q, *p);
            lastControl = *q;
            kind = 'Q';
        } else if (upper == 'A') {
            auto rx = number();
            auto ry = number();
            auto rotation = number();
            auto large = flag();
            auto sweep = flag();
            auto x = number();
            auto p = point(x, number());
            if (!rx || !ry || !rotation || !large || !sweep || !p) break;
            b.arcTo(*rx, *ry, *rotation, *large, *sweep, *p);
        } else {
            break;
        }
        lastKind = kind;
    }
    return b.take();
}

namespace {

void growSvgRect(SvgRect& r, bool& any, SvgPoint p) {
    if (!any) {
        r = {p.x, p.y, p.x, p.y};
        any = true;
        return;
    }
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
}

// Parameters in (0, 1) where one coordinate of the cubic has an extremum.
void cubicSvgExtrema(double a, double b, double c, double d, std::vector<double>& out) {
    const double qa = -a + 3 * b - 3 * c + d;
    const double qb = 2 * (a - 2 * b + c);
    const double qc = b - a;
    auto keep = [&](double t) {
        if (t > 0 && t < 1) out.push_back(t);
    };
    if (std::fabs(qa) < 1e-12) {
        if (std::fabs(qb) > 1e-12) keep(-qc / qb);
        return;
    }
    const double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return;
    const double root = std::sqrt(disc);
    keep((-qb + root) / (2 * qa));
    keep((-qb - root) / (2 * qa));
}

}  // namespace

SvgRect svgPathBounds(const SvgRecordedPath& path) {
    SvgRect r;
    bool any = false;
    SvgPoint current;
    for (const auto& c : path.commands) {
        switch (c.kind) {
            case SvgPathCommandKind::oval:
            case SvgPathCommandKind::rect:
            case SvgPathCommandKind::roundedRect:
                growSvgRect(r, any, {c.rect.left, c.rect.top});
                growSvgRect(r, any, {c.rect.right, c.rect.bottom});
                break;
            case SvgPathCommandKind::move:
            case SvgPathCommandKind::line:
                growSvgRect(r, any, c.p0);
                current = c.p0;
                break;
            case SvgPathCommandKind::cubic: {
                growSvgRect(r, any, current);
                growSvgRect(r, any, c.p2);
                std::vector<double> ts;
                cubicSvgExtrema(current.x, c.p0.x, c.p1.x, c.p2.x, ts);
                cubicSvgExtrema(current.y, c.p0.y, c.p1.y, c.p2.y, ts);
                for (double t : ts) {
                    const double u = 1 - t;
                    auto at = [&](double p0, double p1, double p2, double p3) {
                        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
                    };
                    growSvgRect(r, any, {at(current.x, c.p0.x, c.p1.x, c.p2.x), at(current.y, c.p0.y, c.p1.y, c.p2.y)});
                }
                current = c.p2;
                break;
            }
            case SvgPathCommandKind::close:
                break;
        }
    }
    return r;
}

}  // namespace kavo::svg_to_kavo
