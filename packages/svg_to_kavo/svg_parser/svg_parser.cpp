#include "svg_to_kavo/svg_parser/svg_parser.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "svg_to_kavo/svg_parser/svg_css.hpp"
#include "svg_to_kavo/svg_parser/svg_values.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::svg_to_kavo {
namespace {

const utilities::Logger& parserLog() { return utilities::Logger::get("SVGConverter"); }

std::string_view localName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

enum class PaintKind { none, color, reference };

struct PaintSpec {
    PaintKind kind = PaintKind::none;
    uint32_t color = 0xFF000000u;
    bool currentColor = false;
    std::string reference;  // the whole text, e.g. url(#g)
    std::optional<uint32_t> fallback;
};

PaintSpec colorPaint(uint32_t color) {
    PaintSpec paint;
    paint.kind = PaintKind::color;
    paint.color = color;
    return paint;
}

// Properties that flow from a parent to its children.
struct InheritedStyle {
    PaintSpec fill = colorPaint(0xFF000000u);
    PaintSpec stroke;
    double fillOpacity = 1;
    double strokeOpacity = 1;
    double strokeWidth = 1;
    double miterLimit = 4;
    SvgStrokeCap cap = SvgStrokeCap::butt;
    SvgStrokeJoin join = SvgStrokeJoin::miter;
    SvgFillType fillRule = SvgFillType::nonZero;
    uint32_t color = 0xFF000000u;
    std::vector<double> dashArray;
    double dashOffset = 0;
    SvgTextStyle text;
    double fontSize = 16;
    bool visible = true;
};

// The declarations of one element: presentation attributes, then the
// style sheet's rules, then its "style" attribute; the last one wins.
class ElementProperties {
public:
    void add(const SvgDeclarations& declarations) {
        for (const auto& [name, value] : declarations) values_[name] = value;
    }
    void add(const std::string& name, const std::string& value) { values_[name] = value; }
    const std::string* get(const std::string& name) const {
        const auto it = values_.find(name);
        if (it == values_.end() || it->second == "inherit") return nullptr;
        return &it->second;
    }

private:
    std::unordered_map<std::string, std::string> values_;
};

const std::unordered_set<std::string>& presentationAttributes() {
    static const std::unordered_set<std::string> names = {
        "fill", "fill-opacity", "fill-rule", "stroke", "stroke-opacity", "stroke-width", "stroke-linecap",
        "stroke-linejoin", "stroke-miterlimit", "stroke-dasharray", "stroke-dashoffset", "opacity", "color",
        "display", "visibility", "clip-path", "mask", "mix-blend-mode", "stop-color", "stop-opacity",
        "font-family", "font-size", "font-weight", "font-style", "transform"};
    return names;
}

std::optional<int> blendModePosition(std::string_view name) {
    static const std::unordered_map<std::string_view, int> modes = {
        {"screen", 14},     {"overlay", 15},     {"darken", 16},      {"lighten", 17},
        {"color-dodge", 18}, {"color-burn", 19}, {"hard-light", 20}, {"soft-light", 21},
        {"difference", 22}, {"exclusion", 23},   {"multiply", 24},    {"hue", 25},
        {"saturation", 26}, {"color", 27},       {"luminosity", 28}};
    const auto it = modes.find(name);
    if (it == modes.end()) return std::nullopt;
    return it->second;
}

std::optional<double> parseOpacity(const std::string& text) {
    auto v = parseSvgNumber(text);
    if (!v && !text.empty() && text.back() == '%') {
        v = parseSvgNumber(std::string_view(text).substr(0, text.size() - 1));
        if (v) *v /= 100;
    }
    if (!v) return std::nullopt;
    return std::clamp(*v, 0.0, 1.0);
}

class SvgTreeBuilder {
public:
    SvgTreeBuilder(const pugi::xml_document& document, const SvgParseOptions& options)
        : options_(options) {
        root_ = std::make_unique<SvgRoot>();
        rootElement_ = document.document_element();
        indexElements();
    }

    std::unique_ptr<SvgRoot> build() {
        readRootViewport();
        for (const auto& [id, element] : ids_) {
            const auto name = localName(element);
            if (name == "linearGradient" || name == "radialGradient") {
                if (auto g = gradient(id)) root_->definitions.emplace(id, std::move(g));
            }
        }
        InheritedStyle base;
        ElementProperties props = properties(rootElement_);
        const InheritedStyle state = inherit(base, props);
        active_.insert(rootElement_.internal_object());
        fillAttributes(*root_, rootElement_);
        buildChildren(rootElement_, state, 1, root_->children);
        root_->drawableCount = count_;
        return std::move(root_);
    }

private:
    // ---- Indexing ----

    void indexElements() {
        // Iterative pre-order walk: no recursion on outside nesting.
        pugi::xml_node node = rootElement_;
        while (node) {
            if (node.type() == pugi::node_element) {
                const auto id = node.attribute("id");
                if (id && *id.value() != '\0') ids_.emplace(id.value(), node);
                if (localName(node) == "style") sheet_.add(node.text().get());
            }
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && node != rootElement_ && !node.next_sibling()) node = node.parent();
            if (!node || node == rootElement_) break;
            node = node.next_sibling();
        }
    }

    pugi::xml_node element(const std::string& id) const {
        const auto it = ids_.find(id);
        return it == ids_.end() ? pugi::xml_node() : it->second;
    }

    void readRootViewport() {
        const SvgLengthContext none{};
        const auto width = rootElement_.attribute("width");
        const auto height = rootElement_.attribute("height");
        if (width && std::string_view(width.value()).find('%') == std::string_view::npos) {
            root_->width = parseSvgLength(width.value(), none, SvgAxis::x);
        }
        if (height && std::string_view(height.value()).find('%') == std::string_view::npos) {
            root_->height = parseSvgLength(height.value(), none, SvgAxis::y);
        }
        const auto box = parseSvgNumberList(rootElement_.attribute("viewBox").value());
        if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
            root_->viewBox = SvgRect{box[0], box[1], box[0] + box[2], box[1] + box[3]};
        }
        if (root_->viewBox) {
            viewport_.viewportWidth = root_->viewBox->width();
            viewport_.viewportHeight = root_->viewBox->height();
        } else {
            viewport_.viewportWidth = root_->width.value_or(100);
            viewport_.viewportHeight = root_->height.value_or(100);
        }
    }

    // ---- Styles ----

    ElementProperties properties(const pugi::xml_node& node) const {
        ElementProperties props;
        const auto& presentation = presentationAttributes();
        for (const auto& attribute : node.attributes()) {
            const std::string name = attribute.name();
            if (presentation.count(name) != 0 && name != "transform") props.add(name, attribute.value());
        }
        if (!sheet_.empty()) {
            props.add(sheet_.match(localName(node), node.attribute("id").value(), node.attribute("class").value()));
        }
        if (const auto style = node.attribute("style")) props.add(parseSvgDeclarations(style.value()));
        return props;
    }

    PaintSpec parsePaint(const std::string& text, const PaintSpec& inherited) const {
        PaintSpec out;
        std::string_view value = text;
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (value.rfind("url(", 0) == 0) {
            const auto close = value.find(')');
            out.kind = PaintKind::reference;
            out.reference = std::string(value.substr(0, close == std::string_view::npos ? value.size() : close + 1));
            if (close != std::string_view::npos) {
                const std::string_view rest = value.substr(close + 1);
                if (auto c = parseSvgColor(rest)) out.fallback = c;
            }
            return out;
        }
        if (value == "none") return out;
        if (value == "currentColor" || value == "currentcolor") {
            out.kind = PaintKind::color;
            out.currentColor = true;
            return out;
        }
        if (auto c = parseSvgColor(value)) {
            out.kind = PaintKind::color;
            out.color = *c;
            return out;
        }
        return inherited;  // an invalid value is ignored
    }

    InheritedStyle inherit(const InheritedStyle& parent, const ElementProperties& p) const {
        InheritedStyle s = parent;
        if (const auto* v = p.get("color")) s.color = parseSvgColor(*v, parent.color).value_or(parent.color);
        if (const auto* v = p.get("fill")) s.fill = parsePaint(*v, parent.fill);
        if (const auto* v = p.get("stroke")) s.stroke = parsePaint(*v, parent.stroke);
        if (const auto* v = p.get("fill-opacity")) s.fillOpacity = parseOpacity(*v).value_or(parent.fillOpacity);
        if (const auto* v = p.get("stroke-opacity")) s.strokeOpacity = parseOpacity(*v).value_or(parent.strokeOpacity);
        if (const auto* v = p.get("font-size")) {
            SvgLengthContext c = viewport_;
            c.fontSize = parent.fontSize;
            if (auto size = parseSvgLength(*v, c, SvgAxis::other); size && *size > 0) {
                s.fontSize = *size;
                s.text.fontSize = *size;
            }
        }
        SvgLengthContext lengths = viewport_;
        lengths.fontSize = s.fontSize;
        if (const auto* v = p.get("stroke-width")) {
            if (auto w = parseSvgLength(*v, lengths, SvgAxis::other); w && *w >= 0) s.strokeWidth = *w;
        }
        if (const auto* v = p.get("stroke-miterlimit")) {
            if (auto m = parseSvgNumber(*v); m && *m >= 1) s.miterLimit = *m;
        }
        if (const auto* v = p.get("stroke-linecap")) {
            if (*v == "butt") s.cap = SvgStrokeCap::butt;
            if (*v == "round") s.cap = SvgStrokeCap::round;
            if (*v == "square") s.cap = SvgStrokeCap::square;
        }
        if (const auto* v = p.get("stroke-linejoin")) {
            if (*v == "miter" || *v == "miter-clip" || *v == "arcs") s.join = SvgStrokeJoin::miter;
            if (*v == "round") s.join = SvgStrokeJoin::round;
            if (*v == "bevel") s.join = SvgStrokeJoin::bevel;
        }
        if (const auto* v = p.get("fill-rule")) {
            if (*v == "evenodd") s.fillRule = SvgFillType::evenOdd;
            if (*v == "nonzero") s.fillRule = SvgFillType::nonZero;
        }
        if (const auto* v = p.get("stroke-dasharray")) {
            s.dashArray = *v == "none" ? std::vector<double>{} : parseSvgNumberList(*v);
        }
        if (const auto* v = p.get("stroke-dashoffset")) {
            s.dashOffset = parseSvgLength(*v, lengths, SvgAxis::other).value_or(parent.dashOffset);
        }
        if (const auto* v = p.get("visibility")) s.visible = *v == "visible";
        if (const auto* v = p.get("font-family")) s.text.fontFamily = *v;
        if (const auto* v = p.get("font-weight")) {
            if (*v == "bold") s.text.fontWeight = 700;
            else if (*v == "normal") s.text.fontWeight = 400;
            else if (auto w = parseSvgNumber(*v); w && *w >= 1 && *w <= 1000) s.text.fontWeight = static_cast<int>(*w);
        }
        if (const auto* v = p.get("font-style")) s.text.italic = *v == "italic" || *v == "oblique";
        return s;
    }

    // A paint of the resolved style; `ownOpacity` is a shape's own "opacity",
    // folded into the paint's alpha (1 for groups).
    std::optional<SvgPaint> makePaint(const PaintSpec& spec, SvgPaintingStyle style, double opacity,
                                      const InheritedStyle& s) const {
        SvgPaint paint;
        paint.style = style;
        if (style == SvgPaintingStyle::stroke) {
            paint.strokeWidth = s.strokeWidth;
            paint.cap = s.cap;
            paint.join = s.join;
            paint.miterLimit = s.miterLimit;
        }
        switch (spec.kind) {
            case PaintKind::none:
                return std::nullopt;
            case PaintKind::color:
                paint.color = scaleSvgAlpha(spec.currentColor ? s.color : spec.color, opacity);
                return paint;
            case PaintKind::reference: {
                const auto id = sameDocumentId(spec.reference);
                const auto it = id ? root_->definitions.find(*id) : root_->definitions.end();
                if (it == root_->definitions.end() || it->second->offsets.empty()) {
                    if (!spec.fallback) return std::nullopt;
                    paint.color = scaleSvgAlpha(*spec.fallback, opacity);
                    return paint;
                }
                if (it->second->offsets.size() == 1) {
                    paint.color = scaleSvgAlpha(it->second->colors.front(), opacity);
                    return paint;
                }
                paint.gradient = it->second;
                paint.opacity = opacity;
                return paint;
            }
        }
        return std::nullopt;
    }

    SvgStyle resolvedStyle(const InheritedStyle& s, const ElementProperties& p, bool shape) const {
        SvgStyle style;
        double own = 1;
        if (const auto* v = p.get("opacity")) {
            if (auto o = parseOpacity(*v)) {
                own = *o;
                if (!shape) style.groupOpacity = *o;
            }
        }
        const double fold = shape ? own : 1;
        style.fill = makePaint(s.fill, SvgPaintingStyle::fill, s.fillOpacity * fold, s);
        style.stroke = makePaint(s.stroke, SvgPaintingStyle::stroke, s.strokeOpacity * fold, s);
        if (style.stroke && s.strokeWidth <= 0) style.stroke.reset();
        style.fillType = s.fillRule;
        if (const auto* v = p.get("mix-blend-mode")) style.blendMode = blendModePosition(*v);
        if (const auto* v = p.get("clip-path"); v && *v != "none") style.clipPath = *v;
        if (const auto* v = p.get("mask"); v && *v != "none") style.mask = *v;
        style.text = s.text;
        style.dashArray = s.dashArray;
        if (!s.dashArray.empty()) style.dashOffset = s.dashOffset;
        return style;
    }

    // ---- Gradients ----

    std::shared_ptr<const SvgGradient> gradient(const std::string& id) {
        pugi::xml_node node = element(id);
        const auto kindName = localName(node);
        if (kindName != "linearGradient" && kindName != "radialGradient") return nullptr;
        // The href chain, first element first; a revisited element ends it.
        std::vector<pugi::xml_node> chain;
        std::unordered_set<pugi::xml_node_struct*> seen;
        while (node && seen.insert(node.internal_object()).second &&
               static_cast<int>(chain.size()) < options_.maxDepth) {
            const auto name = localName(node);
            if (name != "linearGradient" && name != "radialGradient") break;
            chain.push_back(node);
            const auto ref = hrefOf(node);
            const auto next = ref ? sameDocumentId(*ref) : std::nullopt;
            if (!next || next->empty() || (*ref)[0] != '#') break;
            node = element(*next);
        }
        auto attribute = [&](const char* name) -> const char* {
            for (const auto& n : chain) {
                if (const auto a = n.attribute(name)) return a.value();
            }
            return nullptr;
        };
        auto g = std::make_shared<SvgGradient>();
        g->kind = kindName == "radialGradient" ? SvgGradientKind::radial : SvgGradientKind::linear;
        if (const char* u = attribute("gradientUnits"); u && std::string_view(u) == "userSpaceOnUse") {
            g->units = SvgGradientUnits::userSpaceOnUse;
        }
        if (const char* t = attribute("gradientTransform")) g->transform = parseSvgTransform(t);
        if (const char* sm = attribute("spreadMethod")) {
            if (std::string_view(sm) == "reflect") g->spread = SvgSpreadMethod::reflect;
            if (std::string_view(sm) == "repeat") g->spread = SvgSpreadMethod::repeat;
        }
        const bool box = g->units == SvgGradientUnits::objectBoundingBox;
        auto coordinate = [&](const char* name, double fallback, SvgAxis axis) {
            const char* text = attribute(name);
            if (text == nullptr) return fallback;
            if (box) {
                std::string_view v = text;
                if (!v.empty() && v.back() == '%') {
                    return parseSvgNumber(v.substr(0, v.size() - 1)).value_or(fallback * 100) / 100;
                }
                return parseSvgNumber(v).value_or(fallback);
            }
            return parseSvgLength(text, viewport_, axis).value_or(fallback * (axis == SvgAxis::y ? viewport_.viewportHeight : viewport_.viewportWidth));
        };
        if (g->kind == SvgGradientKind::linear) {
            g->from = {coordinate("x1", 0, SvgAxis::x), coordinate("y1", 0, SvgAxis::y)};
            g->to = {coordinate("x2", 1, SvgAxis::x), coordinate("y2", 0, SvgAxis::y)};
        } else {
            g->centre = {coordinate("cx", 0.5, SvgAxis::x), coordinate("cy", 0.5, SvgAxis::y)};
            g->radius = coordinate("r", 0.5, SvgAxis::other);
            g->focal = {attribute("fx") ? coordinate("fx", 0.5, SvgAxis::x) : g->centre.x,
                        attribute("fy") ? coordinate("fy", 0.5, SvgAxis::y) : g->centre.y};
        }
        // Stops of the first element in the chain that has any.
        for (const auto& n : chain) {
            bool any = false;
            double last = 0;
            for (const auto& stop : n.children()) {
                if (localName(stop) != "stop") continue;
                any = true;
                const ElementProperties p = properties(stop);
                double offset = 0;
                std::string_view o = stop.attribute("offset").value();
                if (!o.empty() && o.back() == '%') offset = parseSvgNumber(o.substr(0, o.size() - 1)).value_or(0) / 100;
                else offset = parseSvgNumber(o).value_or(0);
                offset = std::max(last, std::clamp(offset, 0.0, 1.0));
                last = offset;
                uint32_t color = 0xFF000000u;
                if (const auto* c = p.get("stop-color")) color = parseSvgColor(*c).value_or(color);
                double opacity = 1;
                if (const auto* so = p.get("stop-opacity")) opacity = parseOpacity(*so).value_or(1);
                g->offsets.push_back(offset);
                g->colors.push_back(scaleSvgAlpha(color, opacity));
            }
            if (any) break;
        }
        return g;
    }

    static std::optional<std::string> hrefOf(const pugi::xml_node& node) {
        if (const auto a = node.attribute("href")) return std::string(a.value());
        if (const auto a = node.attribute("xlink:href")) return std::string(a.value());
        return std::nullopt;
    }

    // ---- Tree ----

    // Whether another drawable may be made; warns once when not.
    bool claimDrawable() {
        if (count_ >= options_.maxDrawables) {
            if (!capWarned_) {
                capWarned_ = true;
                parserLog().warning("SVG expands to more than " + std::to_string(options_.maxDrawables) +
                                    " drawables: the rest is left out");
            }
            return false;
        }
        ++count_;
        return true;
    }

    static void fillAttributes(SvgDrawable& drawable, const pugi::xml_node& node) {
        for (const auto& a : node.attributes()) drawable.attributes.emplace_back(a.name(), a.value());
    }

    void buildChildren(const pugi::xml_node& node, const InheritedStyle& state, int depth,
                       std::vector<std::unique_ptr<SvgDrawable>>& out) {
        for (const auto& child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            build(child, state, depth, out);
            if (count_ >= options_.maxDrawables && capWarned_) return;
        }
    }

    // Marks the element as under construction for the scope: a reference
    // back to it is a cycle.
    class ActiveScope {
    public:
        ActiveScope(std::unordered_set<pugi::xml_node_struct*>& set, pugi::xml_node_struct* node)
            : set_(set), node_(node), inserted_(set.insert(node).second) {}
        ~ActiveScope() {
            if (inserted_) set_.erase(node_);
        }
        ActiveScope(const ActiveScope&) = delete;
        ActiveScope& operator=(const ActiveScope&) = delete;

    private:
        std::unordered_set<pugi::xml_node_struct*>& set_;
        pugi::xml_node_struct* node_;
        bool inserted_;
    };

    void build(const pugi::xml_node& node, const InheritedStyle& parent, int depth,
               std::vector<std::unique_ptr<SvgDrawable>>& out) {
        if (depth > options_.maxDepth) {
            if (!depthWarned_) {
                depthWarned_ = true;
                parserLog().warning("SVG nests deeper than " + std::to_string(options_.maxDepth) +
                                    " levels: the deeper content is left out");
            }
            return;
        }
        const std::string_view name = localName(node);
        static const std::unordered_set<std::string_view> skipped = {
            "defs", "symbol", "clipPath", "mask", "linearGradient", "radialGradient", "pattern", "marker",
            "filter", "style", "title", "desc", "metadata", "script", "foreignObject", "font", "cursor", "view"};
        if (skipped.count(name) != 0) return;
        const ElementProperties props = properties(node);
        if (const auto* d = props.get("display"); d && *d == "none") return;
        const InheritedStyle state = inherit(parent, props);
        ActiveScope scope(active_, node.internal_object());

        if (name == "g" || name == "a" || name == "switch") {
            auto group = makeGroup(node, state, props, depth);
            if (!group) return;
            buildChildren(node, state, depth + 1, group->children);
            out.push_back(std::move(group));
        } else if (name == "svg") {
            buildNestedViewport(node, node, state, props, depth, out, std::nullopt, std::nullopt);
        } else if (name == "use") {
            buildUse(node, state, props, depth, out);
        } else if (name == "text") {
            buildText(node, state, props, depth, out);
        } else if (name == "image") {
            if (!claimDrawable()) return;
            auto image = std::make_unique<SvgImage>();
            fillAttributes(*image, node);
            out.push_back(std::move(image));
        } else if (auto path = shapePath(node, name, state)) {
            if (!state.visible || !claimDrawable()) return;
            auto shape = std::make_unique<SvgShape>();
            fillAttributes(*shape, node);
            if (const auto t = node.attribute("transform")) shape->transform = parseSvgTransform(t.value());
            shape->style = resolvedStyle(state, props, true);
            shape->path = std::move(*path);
            shape->bounds = svgPathBounds(shape->path);
            out.push_back(std::move(shape));
        }
    }

    std::unique_ptr<SvgGroup> makeGroup(const pugi::xml_node& node, const InheritedStyle& state,
                                        const ElementProperties& props, int depth) {
        if (!claimDrawable()) return nullptr;
        auto group = std::make_unique<SvgGroup>();
        fillAttributes(*group, node);
        if (const auto t = node.attribute("transform")) group->transform = parseSvgTransform(t.value());
        group->style = resolvedStyle(state, props, false);
        if (group->style.clipPath) group->clipPaths.push_back({*group->style.clipPath});
        if (group->style.mask) {
            if (auto mask = buildMask(*group->style.mask, state, depth)) group->masks.push_back(std::move(mask));
        }
        return group;
    }

    std::unique_ptr<SvgGroup> buildMask(const std::string& reference, const InheritedStyle& state, int depth) {
        const auto id = sameDocumentId(reference);
        if (!id) return nullptr;
        const pugi::xml_node node = element(*id);
        if (localName(node) != "mask") return nullptr;
        if (active_.count(node.internal_object()) != 0) {
            parserLog().warning("SVG mask #" + *id + " refers to itself: left out");
            return nullptr;
        }
        if (!claimDrawable()) return nullptr;
        ActiveScope scope(active_, node.internal_object());
        auto mask = std::make_unique<SvgGroup>();
        fillAttributes(*mask, node);
        buildChildren(node, state, depth + 1, mask->children);
        return mask;
    }

    void buildUse(const pugi::xml_node& node, const InheritedStyle& state, const ElementProperties& props,
                  int depth, std::vector<std::unique_ptr<SvgDrawable>>& out) {
        const auto href = hrefOf(node);
        if (!href || href->empty() || (*href)[0] != '#') return;  // only same-document references
        const pugi::xml_node target = element(href->substr(1));
        if (!target) return;
        if (active_.count(target.internal_object()) != 0) {
            parserLog().warning("SVG use of " + *href + " refers to an element that contains it: left out");
            return;
        }
        auto group = makeGroup(node, state, props, depth);
        if (!group) return;
        const double x = parseSvgLength(node.attribute("x").value(), viewport_, SvgAxis::x).value_or(0);
        const double y = parseSvgLength(node.attribute("y").value(), viewport_, SvgAxis::y).value_or(0);
        group->transform = multiply(group->transform.value_or(svgMatrix(1, 0, 0, 1, 0, 0)), svgMatrix(1, 0, 0, 1, x, y));
        if (localName(target) == "symbol") {
            ActiveScope scope(active_, target.internal_object());
            const ElementProperties symbolProps = properties(target);
            const InheritedStyle symbolState = inherit(state, symbolProps);
            std::optional<double> width, height;
            if (const auto w = node.attribute("width")) width = parseSvgLength(w.value(), viewport_, SvgAxis::x);
            if (const auto h = node.attribute("height")) height = parseSvgLength(h.value(), viewport_, SvgAxis::y);
            buildNestedViewport(target, node, symbolState, symbolProps, depth + 1, group->children, width, height);
        } else {
            build(target, state, depth + 1, group->children);
        }
        out.push_back(std::move(group));
    }

    // A nested "svg" (or a symbol placed by "use"): a group mapping its view
    // box into its viewport.
    void buildNestedViewport(const pugi::xml_node& content, const pugi::xml_node& placement,
                             const InheritedStyle& state, const ElementProperties& props, int depth,
                             std::vector<std::unique_ptr<SvgDrawable>>& out, std::optional<double> width,
                             std::optional<double> height) {
        auto group = makeGroup(content, state, props, depth);
        if (!group) return;
        const bool nested = content == placement;
        const double x = nested ? parseSvgLength(content.attribute("x").value(), viewport_, SvgAxis::x).value_or(0) : 0;
        const double y = nested ? parseSvgLength(content.attribute("y").value(), viewport_, SvgAxis::y).value_or(0) : 0;
        if (nested) {
            if (const auto w = content.attribute("width")) width = parseSvgLength(w.value(), viewport_, SvgAxis::x);
            if (const auto h = content.attribute("height")) height = parseSvgLength(h.value(), viewport_, SvgAxis::y);
        }
        const double vw = width.value_or(viewport_.viewportWidth);
        const double vh = height.value_or(viewport_.viewportHeight);
        SvgMatrix m = svgMatrix(1, 0, 0, 1, x, y);
        const auto box = parseSvgNumberList(content.attribute("viewBox").value());
        SvgLengthContext saved = viewport_;
        if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
            double sx = vw / box[2], sy = vh / box[3];
            const std::string_view aspect = content.attribute("preserveAspectRatio").value();
            double tx = -box[0] * sx, ty = -box[1] * sy;
            if (aspect.find("none") == std::string_view::npos) {
                const bool slice = aspect.find("slice") != std::string_view::npos;
                const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
                sx = sy = s;
                const double freeX = vw - box[2] * s, freeY = vh - box[3] * s;
                const double ax = aspect.find("xMin") != std::string_view::npos ? 0
                                  : aspect.find("xMax") != std::string_view::npos ? 1 : 0.5;
                const double ay = aspect.find("YMin") != std::string_view::npos ? 0
                                  : aspect.find("YMax") != std::string_view::npos ? 1 : 0.5;
                tx = -box[0] * s + freeX * ax;
                ty = -box[1] * s + freeY * ay;
            }
            m = multiply(m, svgMatrix(sx, 0, 0, sy, tx, ty));
            viewport_.viewportWidth = box[2];
            viewport_.viewportHeight = box[3];
        } else {
            viewport_.viewportWidth = vw;
            viewport_.viewportHeight = vh;
        }
        if (nested) group->transform = multiply(group->transform.value_or(svgMatrix(1, 0, 0, 1, 0, 0)), m);
        else group->transform = m;
        buildChildren(content, state, depth + 1, group->children);
        viewport_ = saved;
        out.push_back(std::move(group));
    }

    // The recorded path of a basic shape or "path"; none for anything else
    // or a shape SVG does not draw (zero or negative size).
    std::optional<SvgRecordedPath> shapePath(const pugi::xml_node& node, std::string_view name,
                                             const InheritedStyle& state) const {
        SvgLengthContext c = viewport_;
        c.fontSize = state.fontSize;
        auto len = [&](const char* attr, SvgAxis axis) -> std::optional<double> {
            const auto a = node.attribute(attr);
            if (!a) return std::nullopt;
            return parseSvgLength(a.value(), c, axis);
        };
        SvgPathBuilder b;
        if (name == "path") {
            return parseSvgPathData(node.attribute("d").value());
        }
        if (name == "rect") {
            const double x = len("x", SvgAxis::x).value_or(0), y = len("y", SvgAxis::y).value_or(0);
            const double w = len("width", SvgAxis::x).value_or(0), h = len("height", SvgAxis::y).value_or(0);
            if (!(w > 0) || !(h > 0)) return std::nullopt;
            auto rx = len("rx", SvgAxis::x);
            auto ry = len("ry", SvgAxis::y);
            if (rx && *rx < 0) rx.reset();
            if (ry && *ry < 0) ry.reset();
            if (!rx) rx = ry;
            if (!ry) ry = rx;
            SvgRecordedPath path;
            SvgPathCommand command;
            command.rect = {x, y, x + w, y + h};
            if (rx && (*rx > 0 || *ry > 0)) {
                const double cx = std::min(*rx, w / 2), cy = std::min(*ry, h / 2);
                command.kind = SvgPathCommandKind::roundedRect;
                for (std::size_t i = 0; i < 8; i += 2) {
                    command.radii[i] = cx;
                    command.radii[i + 1] = cy;
                }
            } else {
                command.kind = SvgPathCommandKind::rect;
            }
            path.commands.push_back(command);
            return path;
        }
        if (name == "circle" || name == "ellipse") {
            const double cx = len("cx", SvgAxis::x).value_or(0), cy = len("cy", SvgAxis::y).value_or(0);
            std::optional<double> rx, ry;
            if (name == "circle") {
                rx = ry = len("r", SvgAxis::other);
            } else {
                rx = len("rx", SvgAxis::x);
                ry = len("ry", SvgAxis::y);
                if (!rx) rx = ry;
                if (!ry) ry = rx;
            }
            if (!rx || !ry || !(*rx > 0) || !(*ry > 0)) return std::nullopt;
            SvgRecordedPath path;
            SvgPathCommand command;
            command.kind = SvgPathCommandKind::oval;
            command.rect = {cx - *rx, cy - *ry, cx + *rx, cy + *ry};
            path.commands.push_back(command);
            return path;
        }
        if (name == "line") {
            b.moveTo({len("x1", SvgAxis::x).value_or(0), len("y1", SvgAxis::y).value_or(0)});
            b.lineTo({len("x2", SvgAxis::x).value_or(0), len("y2", SvgAxis::y).value_or(0)});
            return b.take();
        }
        if (name == "polyline" || name == "polygon") {
            const auto points = parseSvgNumberList(node.attribute("points").value());
            for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
                if (i == 0) b.moveTo({points[0], points[1]});
                else b.lineTo({points[i], points[i + 1]});
            }
            if (name == "polygon" && points.size() >= 2) b.close();
            return b.take();
        }
        return std::nullopt;
    }

    void buildText(const pugi::xml_node& node, const InheritedStyle& state, const ElementProperties& props,
                   int depth, std::vector<std::unique_ptr<SvgDrawable>>& out) {
        if (!claimDrawable()) return;
        auto text = std::make_unique<SvgTextContainer>();
        fillAttributes(*text, node);
        if (const auto t = node.attribute("transform")) text->transform = parseSvgTransform(t.value());
        text->style = resolvedStyle(state, props, true);
        const auto xs = parseSvgNumberList(node.attribute("x").value());
        const auto ys = parseSvgNumberList(node.attribute("y").value());
        text->position = {xs.empty() ? 0 : xs[0], ys.empty() ? 0 : ys[0]};
        std::vector<std::unique_ptr<SvgDrawable>> chunks;
        collectRuns(node, state, props, depth + 1, *text, chunks);
        out.push_back(std::move(text));
        for (auto& chunk : chunks) out.push_back(std::move(chunk));
    }

    void collectRuns(const pugi::xml_node& node, const InheritedStyle& state, const ElementProperties& props,
                     int depth, SvgTextContainer& text, std::vector<std::unique_ptr<SvgDrawable>>& chunks) {
        if (depth > options_.maxDepth) return;
        const SvgStyle style = resolvedStyle(state, props, true);
        std::size_t styleIndex = text.styles.size();
        text.styles.push_back(style);
        bool first = true;
        for (const auto& child : node.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                SvgTextRun run;
                run.text = child.value();
                run.styleIndex = styleIndex;
                if (first && localName(node) == "tspan" && (node.attribute("x") || node.attribute("y"))) {
                    const auto xs = parseSvgNumberList(node.attribute("x").value());
                    const auto ys = parseSvgNumberList(node.attribute("y").value());
                    run.position = SvgPoint{xs.empty() ? text.position.x : xs[0], ys.empty() ? text.position.y : ys[0]};
                }
                first = false;
                if (!claimDrawable()) return;
                auto chunk = std::make_unique<SvgTextChunk>();
                chunk->text = run.text;
                chunks.push_back(std::move(chunk));
                text.runs.push_back(std::move(run));
            } else if (child.type() == pugi::node_element && localName(child) == "tspan") {
                const ElementProperties childProps = properties(child);
                if (const auto* d = childProps.get("display"); d && *d == "none") continue;
                collectRuns(child, inherit(state, childProps), childProps, depth + 1, text, chunks);
                first = false;
            }
        }
    }

    SvgParseOptions options_;
    std::unique_ptr<SvgRoot> root_;
    pugi::xml_node rootElement_;
    std::unordered_map<std::string, pugi::xml_node> ids_;
    SvgStyleSheet sheet_;
    SvgLengthContext viewport_;
    std::unordered_set<pugi::xml_node_struct*> active_;
    std::size_t count_ = 0;
    bool capWarned_ = false;
    bool depthWarned_ = false;
};

}  // namespace

std::unique_ptr<SvgRoot> parseSvg(std::string_view text, const SvgParseOptions& options) {
    pugi::xml_document document;
    // Default options: no DOCTYPE processing, so only the five predefined
    // entities and character references are ever expanded.
    const unsigned flags = pugi::parse_default & ~pugi::parse_doctype;
    const auto result = document.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    if (!result) {
        throw SvgParseError(std::string("SVG is not well-formed XML: ") + result.description() + " at offset " +
                            std::to_string(result.offset));
    }
    const auto rootElement = document.document_element();
    if (!rootElement || localName(rootElement) != "svg") throw SvgParseError("SVG has no svg root element");
    return SvgTreeBuilder(document, options).build();
}

// ---- Drawable helpers ----

const std::string* SvgDrawable::attribute(std::string_view name) const {
    for (const auto& [n, v] : attributes) {
        if (n == name) return &v;
    }
    return nullptr;
}

std::string SvgDrawable::toString() const {
    static const char* const names[] = {"shape", "group", "text container", "text chunk", "image", "root"};
    std::string out = std::string("SvgDrawable(") + names[static_cast<int>(kind_)];
    if (const auto* id = attribute("id")) out += " #" + *id;
    return out + ")";
}

std::string SvgPathCommand::toString() const {
    static const char* const names[] = {"oval", "rect", "roundedRect", "move", "line", "cubic", "close"};
    return std::string("PathCommand(") + names[static_cast<int>(kind)] + ")";
}

std::optional<std::string> sameDocumentId(std::string_view reference) {
    auto trim = [](std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n')) v.remove_suffix(1);
        return v;
    };
    reference = trim(reference);
    if (reference.rfind("url(", 0) == 0) {
        const auto close = reference.find(')');
        if (close == std::string_view::npos) return std::nullopt;
        reference = trim(reference.substr(4, close - 4));
        if (reference.size() >= 2 && (reference.front() == '\'' || reference.front() == '"') &&
            reference.back() == reference.front()) {
            reference = reference.substr(1, reference.size() - 2);
        }
    }
    if (reference.size() < 2 || reference.front() != '#') return std::nullopt;
    return std::string(reference.substr(1));
}

const SvgGradient* SvgRoot::findGradient(std::string_view referringText) const {
    const auto id = sameDocumentId(referringText);
    if (!id) return nullptr;
    const auto it = definitions.find(*id);
    return it == definitions.end() ? nullptr : it->second.get();
}

}  // namespace kavo::svg_to_kavo
