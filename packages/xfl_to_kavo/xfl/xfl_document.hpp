#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xfl_to_kavo/xfl/xfl_elements.hpp"
#include "xfl_to_kavo/xfl/xfl_tween_records.hpp"
#include "xfl_to_kavo/xfl/xfl_values.hpp"

namespace kavo::xfl_to_kavo {

// A map by item name that iterates in first-insertion order; setting a name
// again replaces the value in place.
template <class V>
class XflNamedMap {
public:
    using Entry = std::pair<std::string, V>;

    V& set(const std::string& name, V value) {
        auto [it, inserted] = index_.try_emplace(name, entries_.size());
        if (inserted) {
            entries_.emplace_back(name, std::move(value));
            return entries_.back().second;
        }
        entries_[it->second].second = std::move(value);
        return entries_[it->second].second;
    }
    const V* find(const std::string& name) const {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(const std::string& name) const { return index_.count(name) != 0; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

struct XflScaleGrid {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

struct XflFrameSound {
    std::string soundName;
    std::string sync = "event";
    std::string loopMode = "repeat";
    int loopCount = 1;
};

struct XflDOMFrame {
    int index = 0;
    int duration = 1;
    std::vector<XflElement> elements;
    std::string tweenType;
    bool isMotionTween = false;
    bool isClassicMotionTween = false;
    bool isShapeTween = false;
    bool motionTweenSnap = false;
    bool motionTweenOrientToPath = false;
    XflMotionTween motionTween;
    std::optional<XflMorphShape> morphShape;
    int acceleration = 0;
    std::string motionTweenRotate;
    int motionTweenRotateTimes = 0;
    int parentLayerIndex = -1;
    std::vector<int> poseLocations;
    std::string name;
    std::string labelType;
    std::optional<std::string> script;
    std::optional<XflFrameSound> sound;
    std::map<std::string, std::vector<Point>> customEases;

    // The curve for `target`, else the one for "all", else none.
    const std::vector<Point>* customEaseFor(const std::string& target) const;
};

struct XflDOMLayer {
    std::string name;
    std::string animationType;
    std::string layerType;
    int parentLayerIndex = -1;
    std::optional<int> layerRiggingIndex;
    bool visible = true;
    std::vector<XflDOMFrame> frames;
};

struct XflDOMTimeline {
    std::string name;
    std::vector<XflDOMLayer> layers;
};

struct XflSymbol {
    std::string name;
    XflSymbolType type = XflSymbolType::graphic;
    XflDOMTimeline timeline;
    std::optional<XflScaleGrid> scaleGrid;
};

struct XflBitmapItem {
    std::string name;
    std::string href;
    double width = 0;
    double height = 0;
    bool isJpeg = false;
    bool allowSmoothing = false;
};

struct XflSoundItem {
    std::string name;
    std::string format;
    int sampleCount = 0;
};

struct XflFontItem {
    std::string name;
    std::string font;
};

struct XflDocument {
    double width = 1920;
    double height = 1080;
    double frameRate = 24;
    XflColor backgroundColor;
    bool hasBackgroundColor = false;
    std::vector<XflDOMTimeline> timelines;
    // In the order the symbols were parsed (the order of their artboards).
    XflNamedMap<XflSymbol> symbols;
    XflNamedMap<XflBitmapItem> bitmaps;
    XflNamedMap<XflFontItem> fonts;
    XflNamedMap<XflSoundItem> sounds;
};

}  // namespace kavo::xfl_to_kavo
