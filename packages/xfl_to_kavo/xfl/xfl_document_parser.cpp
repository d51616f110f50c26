#include "xfl_to_kavo/xfl/xfl_document_parser.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <deque>
#include <exception>
#include <utility>

#include "xfl_to_kavo/xfl/xfl_element_parser.hpp"
#include "xfl_to_kavo/xfl/xfl_numbers.hpp"
#include "xfl_to_kavo/xfl/xfl_tween_parser.hpp"
#include "xfl_to_kavo/xfl/xfl_xml.hpp"

namespace kavo::xfl_to_kavo {

namespace {

namespace xx = xfl_xml;

constexpr double kDefaultFrameRate = 24;

void loadXmlOrThrow(pugi::xml_document& doc, std::string_view text) {
    const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), xx::kParseFlags);
    if (!result) {
        throw XflFormatException(std::string(result.description()) + " at offset " + std::to_string(result.offset));
    }
}

void eraseAll(std::string& text, std::string_view part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// Library names placed by the instances of a timeline, groups searched
// through their members, in the order found.
std::vector<std::string> symbolReferencesOf(const XflDOMTimeline& timeline) {
    std::vector<std::string> names;
    std::vector<const XflElement*> pending;
    auto pushReversed = [&pending](const std::vector<XflElement>& elements) {
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) pending.push_back(&*it);
    };
    for (const auto& layer : timeline.layers) {
        for (const auto& frame : layer.frames) {
            pushReversed(frame.elements);
            while (!pending.empty()) {
                const XflElement* element = pending.back();
                pending.pop_back();
                if (element->symbolInstance) names.push_back(element->symbolInstance->libraryItemName);
                if (element->group) pushReversed(element->group->members);
            }
        }
    }
    return names;
}

}  // namespace

const XflDocument& XflDocumentParser::document() const {
    static const XflDocument kEmpty;
    return document_ ? *document_ : kEmpty;
}

bool XflDocumentParser::parseString(std::string_view xml) {
    try {
        pugi::xml_document doc;
        loadXmlOrThrow(doc, xml);
        const pugi::xml_node root = doc.document_element();
        document_.emplace();
        _collectUsedSymbols(root);
        _parseDocumentElement(root);
        return true;
    } catch (const std::exception& e) {
        errorMessage_ = std::string("Error parsing XML: ") + e.what();
        return false;
    }
}

void XflDocumentParser::_collectUsedSymbols(const pugi::xml_node& root) {
    usedSymbols_.clear();
    std::unordered_set<std::string> seen;
    // Document order without recursion: nesting depth is the file's to choose.
    std::vector<pugi::xml_node> pending{root};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        if (xx::localName(node) == "DOMSymbolInstance") {
            const std::string name = xx::text(node, "libraryItemName");
            if (!name.empty() && seen.insert(name).second) usedSymbols_.push_back(name);
        }
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling()) {
            if (c.type() == pugi::node_element) pending.push_back(c);
        }
    }
}

void XflDocumentParser::_parseDocumentElement(const pugi::xml_node& root) {
    XflDocument& doc = *document_;
    doc.width = xx::number(root, "width", 550);
    doc.height = xx::number(root, "height", 400);
    // A rate the timelines cannot play (0, not finite, absurdly high) is the default.
    const double rate = xx::number(root, "frameRate", kDefaultFrameRate);
    const double rounded = std::round(rate);
    doc.frameRate = rounded >= 1 && rounded <= 1000 ? rate : kDefaultFrameRate;
    const std::string_view background = xx::attr(root, "backgroundColor").value_or("");
    if (!background.empty()) {
        doc.backgroundColor = XflColor::parse(background);
        doc.hasBackgroundColor = true;
    }
    if (const pugi::xml_node fonts = xx::child(root, "fonts")) _parseFonts(fonts);
    if (const pugi::xml_node media = xx::child(root, "media")) _parseMedia(media);
    if (const pugi::xml_node symbols = xx::child(root, "symbols")) _parseSymbols(symbols);
    if (const pugi::xml_node timelines = xx::child(root, "timelines")) _parseTimelines(timelines);
}

void XflDocumentParser::_parseFonts(const pugi::xml_node& fonts) {
    for (const pugi::xml_node item : fonts.children("DOMFontItem")) {
        std::string name = xx::text(item, "name");
        name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        if (name.empty()) continue;
        document_->fonts.set(name, {name, xx::text(item, "font", name)});
    }
}

void XflDocumentParser::_parseMedia(const pugi::xml_node& media) {
    for (const pugi::xml_node item : media.children("DOMBitmapItem")) {
        XflBitmapItem bitmap;
        bitmap.name = xx::text(item, "name");
        bitmap.href = xx::text(item, "href");
        bitmap.width = xx::integer(item, "frameRight", 0) / 20.0;
        bitmap.height = xx::integer(item, "frameBottom", 0) / 20.0;
        std::string lowerHref = bitmap.href;
        std::transform(lowerHref.begin(), lowerHref.end(), lowerHref.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        bitmap.isJpeg = xx::flag(item, "useImportedJPEGData") ||
                        (lowerHref.size() >= 4 && lowerHref.compare(lowerHref.size() - 4, 4, ".jpg") == 0);
        bitmap.allowSmoothing = xx::flag(item, "allowSmoothing");
        document_->bitmaps.set(bitmap.name, bitmap);
    }
    for (const pugi::xml_node item : media.children("DOMSoundItem")) {
        XflSoundItem sound{xx::text(item, "name"), xx::text(item, "format"), xx::integer(item, "sampleCount", 0)};
        document_->sounds.set(sound.name, sound);
    }
}

void XflDocumentParser::_parseSymbols(const pugi::xml_node& symbols) {
    std::unordered_set<std::string> included;
    for (const pugi::xml_node include : symbols.children("Include")) {
        const auto href = xx::attr(include, "href");
        if (!href) continue;
        std::string name(*href);
        eraseAll(name, ".xml");
        eraseAll(name, "LIBRARY/");
        included.insert(std::move(name));
    }
    std::deque<std::string> pending;
    std::unordered_set<std::string> pendingNames;
    std::unordered_set<std::string> visited;
    for (const auto& name : usedSymbols_) {
        if (included.count(name) && pendingNames.insert(name).second) pending.push_back(name);
    }
    while (!pending.empty()) {
        std::string name = std::move(pending.front());
        pending.pop_front();
        pendingNames.erase(name);
        if (!visited.insert(name).second) continue;
        const XflSymbol& symbol = document_->symbols.set(name, _parseSymbolFile(name));
        for (auto& reference : symbolReferencesOf(symbol.timeline)) {
            if (visited.count(reference) || !included.count(reference)) continue;
            if (pendingNames.insert(reference).second) pending.push_back(std::move(reference));
        }
    }
}

XflSymbol XflDocumentParser::_parseSymbolFile(const std::string& name) const {
    XflSymbol symbol;
    symbol.name = name;
    auto file = libraryFiles_.find("LIBRARY/" + name + ".xml");
    if (file == libraryFiles_.end()) file = libraryFiles_.find(name);
    if (file == libraryFiles_.end()) return symbol;
    try {
        pugi::xml_document doc;
        loadXmlOrThrow(doc, file->second);
        const pugi::xml_node root = doc.document_element();
        const std::string_view type = xx::attr(root, "symbolType").value_or("movie clip");
        symbol.type = type == "movie clip" ? XflSymbolType::movieClip
                      : type == "button"   ? XflSymbolType::button
                                           : XflSymbolType::graphic;
        const auto left = xx::optionalNumber(root, "scaleGridLeft");
        const auto right = xx::optionalNumber(root, "scaleGridRight");
        const auto top = xx::optionalNumber(root, "scaleGridTop");
        const auto bottom = xx::optionalNumber(root, "scaleGridBottom");
        if (left && right && top && bottom) symbol.scaleGrid = XflScaleGrid{*left, *right, *top, *bottom};
        if (const pugi::xml_node timeline = xx::grandChild(root, "timeline", "DOMTimeline")) {
            symbol.timeline = _parseTimeline(timeline);
        }
    } catch (const std::exception&) {
        // A failing symbol file never fails the document: keep what was read.
    }
    return symbol;
}

void XflDocumentParser::_parseTimelines(const pugi::xml_node& timelines) {
    for (const pugi::xml_node timeline : timelines.children("DOMTimeline")) {
        document_->timelines.push_back(_parseTimeline(timeline));
    }
}

XflDOMTimeline XflDocumentParser::_parseTimeline(const pugi::xml_node& element) {
    XflDOMTimeline timeline;
    timeline.name = xx::text(element, "name");
    for (const pugi::xml_node layer : xx::child(element, "layers").children("DOMLayer")) {
        timeline.layers.push_back(_parseLayer(layer));
    }
    return timeline;
}

XflDOMLayer XflDocumentParser::_parseLayer(const pugi::xml_node& element) {
    XflDOMLayer layer;
    layer.name = xx::text(element, "name");
    layer.visible = xx::attr(element, "visible") != "false";
    layer.animationType = xx::text(element, "animationType");
    layer.layerType = xx::text(element, "layerType");
    layer.parentLayerIndex = xx::integer(element, "parentLayerIndex", -1);
    if (const auto rigging = xx::attr(element, "layerRiggingIndex")) {
        layer.layerRiggingIndex = xfl_numbers::tryParseInt(*rigging);
    }
    // "IKTree" children of the frames are read by the armature reader.
    for (const pugi::xml_node frame : xx::child(element, "frames").children("DOMFrame")) {
        layer.frames.push_back(_parseFrame(frame));
    }
    return layer;
}

XflDOMFrame XflDocumentParser::_parseFrame(const pugi::xml_node& element) {
    XflDOMFrame frame;
    // Frame numbers drive per-frame loops later on: no negative start, no
    // empty span, no span past the frame limit.
    frame.index = std::max(0, xx::integer(element, "index", 0));
    frame.duration = std::max(1, xx::integer(element, "duration", 1));
    if (static_cast<long long>(frame.index) + frame.duration > kMaxFrameEnd) {
        throw XflFormatException("DOMFrame at index " + std::to_string(frame.index) + " with duration " +
                                 std::to_string(frame.duration) + " ends past frame " +
                                 std::to_string(kMaxFrameEnd));
    }
    frame.tweenType = xx::text(element, "tweenType");
    frame.acceleration = xx::integer(element, "acceleration", 0);
    frame.motionTweenRotate = xx::text(element, "motionTweenRotate");
    frame.motionTweenRotateTimes = xx::integer(element, "motionTweenRotateTimes", 0);
    frame.parentLayerIndex = xx::integer(element, "parentLayerIndex", -1);
    frame.name = xx::text(element, "name");
    frame.labelType = xx::text(element, "labelType");
    const std::string_view poses = xx::attr(element, "poseLocations").value_or("");
    for (std::size_t start = 0; !poses.empty() && start <= poses.size();) {
        const std::size_t comma = std::min(poses.find(',', start), poses.size());
        frame.poseLocations.push_back(xfl_numbers::tryParseInt(poses.substr(start, comma - start)).value_or(0));
        start = comma + 1;
    }
    if (const pugi::xml_node script = xx::grandChild(element, "Actionscript", "script")) {
        frame.script = xx::innerText(script);
    }
    frame.isMotionTween = frame.tweenType == "motion object";
    frame.isClassicMotionTween = frame.tweenType == "motion";
    frame.isShapeTween = frame.tweenType == "shape";
    frame.motionTweenSnap = xx::flag(element, "motionTweenSnap");
    frame.motionTweenOrientToPath = xx::flag(element, "motionTweenOrientToPath");

    const std::string soundName = xx::text(element, "soundName");
    if (!soundName.empty()) {
        frame.sound = XflFrameSound{soundName, xx::text(element, "soundSync", "event"),
                                    xx::text(element, "soundLoopMode", "repeat"), xx::integer(element, "soundLoop", 1)};
    }
    if (const pugi::xml_node motion = xx::child(element, "motionObjectXML")) {
        const std::string text = xx::innerXml(motion);
        if (!text.empty()) frame.motionTween = XflMotionParser::_parseMotionObjectXML(text);
    }
    if (xx::flag(element, "hasCustomEase")) {
        for (const pugi::xml_node ease : xx::child(element, "tweens").children("CustomEase")) {
            std::vector<Point> points;
            for (const pugi::xml_node p : ease.children("Point")) {
                points.push_back({xx::number(p, "x", 0), xx::number(p, "y", 0)});
            }
            if (points.size() >= 4 && (points.size() - 1) % 3 == 0) {
                frame.customEases.insert_or_assign(xx::text(ease, "target", "all"), std::move(points));
            }
        }
    }
    if (const pugi::xml_node morph = xx::child(element, "MorphShape")) {
        frame.morphShape = XflMorphParser::_parseMorphShape(morph);
    }
    for (const pugi::xml_node child : xx::child(element, "elements").children()) {
        if (child.type() != pugi::node_element) continue;
        if (auto parsed = XflElementParser::_parseElement(child)) frame.elements.push_back(std::move(*parsed));
    }
    return frame;
}

std::string XflDocumentParser::_normalizeToNFC(std::string_view text) {
    std::string out(text);
    // Combining marks U+0300..U+033F all start with the byte 0xCC.
    if (out.find('\xCC') == std::string::npos) return out;
    static const std::array<std::pair<std::string_view, std::string_view>, 29> kPairs = {{
        {"a\xCC\x81", "\xC3\xA1"}, {"e\xCC\x81", "\xC3\xA9"}, {"i\xCC\x81", "\xC3\xAD"}, {"o\xCC\x81", "\xC3\xB3"},
        {"u\xCC\x81", "\xC3\xBA"}, {"n\xCC\x83", "\xC3\xB1"}, {"A\xCC\x81", "\xC3\x81"}, {"E\xCC\x81", "\xC3\x89"},
        {"I\xCC\x81", "\xC3\x8D"}, {"O\xCC\x81", "\xC3\x93"}, {"U\xCC\x81", "\xC3\x9A"}, {"N\xCC\x83", "\xC3\x91"},
        {"a\xCC\x80", "\xC3\xA0"}, {"e\xCC\x80", "\xC3\xA8"}, {"i\xCC\x80", "\xC3\xAC"}, {"o\xCC\x80", "\xC3\xB2"},
        {"u\xCC\x80", "\xC3\xB9"}, {"a\xCC\x82", "\xC3\xA2"}, {"e\xCC\x82", "\xC3\xAA"}, {"i\xCC\x82", "\xC3\xAE"},
        {"o\xCC\x82", "\xC3\xB4"}, {"u\xCC\x82", "\xC3\xBB"}, {"a\xCC\x88", "\xC3\xA4"}, {"e\xCC\x88", "\xC3\xAB"},
        {"i\xCC\x88", "\xC3\xAF"}, {"o\xCC\x88", "\xC3\xB6"}, {"u\xCC\x88", "\xC3\xBC"}, {"c\xCC\xA7", "\xC3\xA7"},
        {"C\xCC\xA7", "\xC3\x87"},
    }};
    for (const auto& [decomposed, composed] : kPairs) {
        for (auto at = out.find(decomposed); at != std::string::npos; at = out.find(decomposed, at + composed.size())) {
            out.replace(at, decomposed.size(), composed);
        }
    }
    return out;
}

}  // namespace kavo::xfl_to_kavo
