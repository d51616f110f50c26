#pragma once

// Converts one drawable of a parsed SVG (and, for a group, everything below
// it) into a Shape, a Node or a Text registered with the document and
// appended to `parent`, placed at the centre of its content in its parent's
// SVG user units. Runs inside the caller's document batch.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/store/id.hpp"
#include "svg_to_kavo/svg_utils/svg_bounds.hpp"

namespace kavo::model {
class Artboard;
class KavoFile;
class Node;
}  // namespace kavo::model

namespace kavo::svg_to_kavo {

class SvgDrawable;
class SvgGroup;
class SvgRoot;
class SvgTextContainer;

struct ClippingReference {
    std::shared_ptr<model::Artboard> artboard;
};

struct MaskingReference {
    const SvgGroup* mask = nullptr;
    std::shared_ptr<model::Artboard> artboard;
    std::optional<std::string> name;
};

struct ClipApplication {};

// The caller's tables, shared by every addChild call of one import.
using ClipReferences = std::unordered_map<std::string, ClippingReference>;
using MaskReferences = std::unordered_map<std::string, MaskingReference>;
using ClipApplications = std::unordered_map<core::Id, ClipApplication>;

// Turns a text container into a Text under `parent` (the text conversion,
// with its font catalogue). Without one, text is left out with a log entry.
using SvgTextConverter =
    std::function<std::shared_ptr<model::Node>(const SvgTextContainer&, model::KavoFile&, model::Node& parent)>;

// Deepest group nesting converted; deeper content is left out with a warning.
inline constexpr int kSvgMaxGroupDepth = 256;

std::shared_ptr<model::Node> addChild(const SvgRoot& root, model::KavoFile& file, model::Node& parent,
                                      const SvgDrawable& drawable, ClipReferences& clipReferences,
                                      MaskReferences& maskReferences, ClipApplications& clipApplications,
                                      NodeBounds& nodeBounds, const SvgTextConverter& textConverter = {});

// Records a clip application for `node` when the drawable's style has a
// clip path or a mask.
void registerClips(const SvgDrawable& drawable, const model::Node& node, ClipApplications& clipApplications);

// The value of the first "id" attribute, else `fallback`.
std::optional<std::string> attrOrDefault(const SvgDrawable& drawable, std::optional<std::string> fallback);

}  // namespace kavo::svg_to_kavo
