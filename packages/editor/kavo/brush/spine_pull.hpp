#pragma once

#include <optional>
#include <vector>

#include "editor/kavo/brush/brush_spine_io.hpp"

namespace kavo::model {
class BrushSpine;
}

namespace kavo::editor {

class DrawToolSettings;

// The falloff of one pull along the spine: a raised-cosine bell around the
// grab, cut short by the nearest corners on either side.
struct SpineSpan {
    double center = 0;
    double spread = 0;
    double length = 0;
    bool closed = false;
    double lowBound = 0;
    double highBound = 0;

    // falloffPercent is the bend falloff setting.
    static SpineSpan resolve(bool closed, const std::vector<double>& cornerArcs, double grabArc,
                             double length, double falloffPercent);
    double weightAt(double arc) const;
};

struct SpineGrab {
    int segment = 0;
    double t = 0;
    Vec2D point;
};

struct SpanChord {
    Vec2D from;
    Vec2D to;
    double weight;
};

// One drag of a point of a brush spine: the grabbed point follows the
// pointer, the rest follows with the falloff, corners keep their angle and
// smooth joins stay smooth. Every update starts afresh from the grab-time
// segments; the pull never writes the document. The record and the settings
// must outlive the pull (the tools drop it when the drag ends).
class SpinePullSession {
public:
    static std::optional<SpinePullSession> tryGrab(const model::BrushSpine& spine, const Vec2D& point,
                                                   const DrawToolSettings& settings);

    void update(const Vec2D& pointer);
    std::vector<SpanChord> spanPolyline() const;
    static std::vector<SpanChord> spanPolylineOf(const Segments& current, int grabSegment,
                                                 const Segments& base, double grabT,
                                                 double threshold, double falloffPercent);

    const model::BrushSpine& spine() const { return *spine_; }
    const Segments& baseSegments() const { return baseSegments_; }
    const SpineGrab& grab() const { return grab_; }
    const Vec2D& grabPointer() const { return grabPointer_; }
    const Segments& segments() const { return segments_; }
    double cornerCos() const { return cornerCos_; }

    // Width-profile helpers of the bend tool's width pull.
    static std::vector<double> denseUniformProfile(double radius, double length);
    static bool isUniformRadius(const std::vector<double>& profile);

private:
    SpinePullSession(const model::BrushSpine& spine, const DrawToolSettings& settings, Segments base,
                     SpineGrab grab, Vec2D pointer, double cornerCos);

    const model::BrushSpine* spine_;
    const DrawToolSettings* settings_;
    Segments baseSegments_;
    SpineGrab grab_;
    Vec2D grabPointer_;
    Segments segments_;
    double cornerCos_;
};

}  // namespace kavo::editor
