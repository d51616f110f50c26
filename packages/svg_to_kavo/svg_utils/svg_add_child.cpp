#include "svg_to_kavo/svg_utils/svg_add_child.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/math/mat2d.hpp"
#include "svg_to_kavo/svg_parser/svg_drawables.hpp"
#include "svg_to_kavo/svg_utils/svg_logger.hpp"
#include "svg_to_kavo/svg_utils/svg_paints.hpp"
#include "svg_to_kavo/svg_utils/svg_paths.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::svg_to_kavo {
namespace {

struct SvgConversion {
    const SvgRoot& root;
    model::KavoFile& file;
    ClipReferences& clipReferences;
    MaskReferences& maskReferences;
    ClipApplications& clipApplications;
    NodeBounds& nodeBounds;
    const SvgTextConverter& textConverter;
    bool depthWarned = false;
};

std::shared_ptr<model::Artboard> firstSvgArtboard(model::KavoFile& file) {
    if (file.artboards().empty()) throw std::out_of_range("No element");
    return file.artboards().front();
}

// Applies the drawable's own transform to a node placed at `centre`.
void applySvgTransform(model::Node& node, const SvgMatrix& transform, native::Vec2D centre, NodeBounds& nodeBounds) {
    const native::Mat2D m = native::Mat2D::fromMat4(transform);
    const native::Mat2D r = m.mul(native::Mat2D::fromTranslation(centre));
    native::TransformComponents parts;
    native::Mat2D::decompose(r, parts);
    node.setX(parts.x());
    node.setY(parts.y());
    node.setRotation(node.rotation() + parts.rotation());
    node.setScaleX(node.scaleX() * parts.scaleX());
    node.setScaleY(node.scaleY() * parts.scaleY());
    const auto it = nodeBounds.find(node.id());
    if (it != nodeBounds.end()) it->second = it->second.transform(m);
}

std::shared_ptr<model::Node> convertSvgDrawable(SvgConversion& c, model::Node& parent, const SvgDrawable& drawable,
                                                int depth);

std::shared_ptr<model::Node> convertSvgShape(SvgConversion& c, model::Node& parent, const SvgShape& drawable) {
    auto shape = std::make_shared<model::Shape>();
    shape->setName(attrOrDefault(drawable, std::string()).value_or(""));
    Bounds bounds = getShapeBounds(drawable.path);
    const bool hasPoint = std::isfinite(bounds.topLeft.x) && std::isfinite(bounds.topLeft.y);
    // A path without a point has no centre: placed at the origin, drawn as nothing.
    if (!hasPoint) bounds = Bounds::fromRect({0, 0}, {0, 0});
    const native::Vec2D centre = bounds.center();
    shape->setX(centre.x);
    shape->setY(centre.y);
    c.file.addObject(shape);
    c.nodeBounds.insert_or_assign(shape->id(), bounds);
    if (drawable.transform) applySvgTransform(*shape, *drawable.transform, centre, c.nodeBounds);
    parent.appendChild(*shape);
    if (hasPoint) {
        for (auto& path : getPaths(c.file, drawable.path, centre)) shape->appendChild(*path);
    }
    const SvgStyle& style = drawable.style;
    if (style.fill && style.fill->style == SvgPaintingStyle::fill) {
        if (auto fill = convertDrawablePaintToShapePaint<model::Fill>(c.root, drawable, *style.fill, c.file, centre,
                                                                      *shape)) {
            fill->setFillRule(style.fillType == SvgFillType::evenOdd ? 1 : 0);
        }
    }
    if (style.stroke && style.stroke->style == SvgPaintingStyle::stroke) {
        if (auto stroke = convertDrawablePaintToShapePaint<model::Stroke>(c.root, drawable, *style.stroke, c.file,
                                                                          centre, *shape)) {
            const SvgPaint& paint = *style.stroke;
            if (paint.strokeWidth) stroke->setThickness(*paint.strokeWidth);
            if (paint.cap) stroke->setCap(static_cast<int64_t>(*paint.cap));
            if (paint.join) stroke->setJoin(static_cast<int64_t>(*paint.join));
        }
    }
    if (style.blendMode) shape->setBlendModeValue(*style.blendMode);
    registerClips(drawable, *shape, c.clipApplications);
    return shape;
}

std::shared_ptr<model::Node> convertSvgGroup(SvgConversion& c, model::Node& parent, const SvgGroup& group,
                                             int depth) {
    auto node = std::make_shared<model::Node>();
    node->setName(attrOrDefault(group, std::string()).value_or(""));
    node->setX(0);
    node->setY(0);
    // Only the group's own "opacity": a fill's alpha already reaches the
    // children through their inherited paints.
    if (group.style.groupOpacity) node->setOpacity(*group.style.groupOpacity);
    c.file.addObject(node);
    parent.appendChild(*node);
    for (const auto& clip : group.clipPaths) {
        c.clipReferences.insert_or_assign(clip.reference, ClippingReference{firstSvgArtboard(c.file)});
    }
    std::vector<std::shared_ptr<model::Node>> collected;
    for (auto it = group.children.rbegin(); it != group.children.rend(); ++it) {
        if (auto child = convertSvgDrawable(c, *node, **it, depth + 1)) collected.push_back(std::move(child));
    }
    std::vector<core::Id> ids;
    ids.reserve(collected.size());
    for (const auto& child : collected) ids.push_back(child->id());
    const Bounds b = getBoundsForNodes(ids, c.nodeBounds);
    const native::Vec2D centre = b.center();
    node->setX(centre.x);
    node->setY(centre.y);
    c.nodeBounds.insert_or_assign(node->id(), b);
    for (const auto& child : collected) {
        child->setX(child->x() - centre.x);
        child->setY(child->y() - centre.y);
    }
    if (group.transform) applySvgTransform(*node, *group.transform, centre, c.nodeBounds);
    registerClips(group, *node, c.clipApplications);
    for (const auto& mask : group.masks) {
        const auto id = attrOrDefault(*mask, std::nullopt);
        c.maskReferences.insert_or_assign("url(#" + id.value_or("null") + ")",
                                          MaskingReference{mask.get(), firstSvgArtboard(c.file), id});
    }
    return node;
}

std::shared_ptr<model::Node> convertSvgDrawable(SvgConversion& c, model::Node& parent, const SvgDrawable& drawable,
                                                int depth) {
    if (depth > kSvgMaxGroupDepth) {
        if (!c.depthWarned) {
            c.depthWarned = true;
            svgLog().warning("SVG groups nest deeper than " + std::to_string(kSvgMaxGroupDepth) +
                             " levels: the deeper content is left out");
        }
        return nullptr;
    }
    switch (drawable.kind()) {
        case SvgDrawableKind::shape:
            return convertSvgShape(c, parent, static_cast<const SvgShape&>(drawable));
        case SvgDrawableKind::group:
            return convertSvgGroup(c, parent, static_cast<const SvgGroup&>(drawable), depth);
        case SvgDrawableKind::textChunk:
            return nullptr;
        case SvgDrawableKind::textContainer:
            if (c.textConverter) {
                auto text = c.textConverter(static_cast<const SvgTextContainer&>(drawable), c.file, parent);
                if (text) c.nodeBounds.insert_or_assign(text->id(), getTextBounds());
                return text;
            }
            break;
        case SvgDrawableKind::image:
        case SvgDrawableKind::root:
            break;
    }
    svgLog().fine("no idea what to do with " + drawable.toString());
    return nullptr;
}

}  // namespace

std::shared_ptr<model::Node> addChild(const SvgRoot& root, model::KavoFile& file, model::Node& parent,
                                      const SvgDrawable& drawable, ClipReferences& clipReferences,
                                      MaskReferences& maskReferences, ClipApplications& clipApplications,
                                      NodeBounds& nodeBounds, const SvgTextConverter& textConverter) {
    SvgConversion c{root, file, clipReferences, maskReferences, clipApplications, nodeBounds, textConverter};
    return convertSvgDrawable(c, parent, drawable, 1);
}

void registerClips(const SvgDrawable& drawable, const model::Node& node, ClipApplications& clipApplications) {
    // Recorded whenever the style has one: a clip path or mask set by a
    // style sheet class names it in no attribute of the element.
    if (drawable.style.clipPath || drawable.style.mask) clipApplications.insert_or_assign(node.id(), ClipApplication{});
}

std::optional<std::string> attrOrDefault(const SvgDrawable& drawable, std::optional<std::string> fallback) {
    if (const auto* id = drawable.attribute("id")) return *id;
    return fallback;
}

}  // namespace kavo::svg_to_kavo
