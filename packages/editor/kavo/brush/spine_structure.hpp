#pragma once

#include <optional>
#include <vector>

#include "editor/kavo/brush/brush_spine_io.hpp"

namespace kavo::native {
class Mat2D;
}

namespace kavo::editor {

// The joint-and-handle view of a spine and its edits. Every operation is a
// pure function of a segment list; joints are numbered 0..N, and in a closed
// spine joint N and joint 0 are one joint.
struct SpineStructure {
    struct JointHit {
        int joint;
        double distance;
    };
    struct HandleHit {
        int joint;
        bool out;
        double distance;
    };

    static int jointCount(const Segments& segments);
    static Vec2D jointAt(const Segments& segments, int j);
    static std::optional<Vec2D> inHandleAt(const Segments& segments, int j);
    static std::optional<Vec2D> outHandleAt(const Segments& segments, int j);
    static bool isCorner(const Segments& segments, int j);
    static Segments toggleJoint(const Segments& segments, int j);
    static Segments collapseHandle(const Segments& segments, int j, bool out);
    static std::optional<Segments> deleteJoint(const Segments& segments, int j);
    static std::vector<double> remapWidthsForDeletedJoint(const Segments& oldSegments, int j,
                                                          const Segments& newSegments,
                                                          const std::vector<double>& profile);
    static std::vector<double> jointArcs(const Segments& segments);
    static Segments moveJoint(const Segments& segments, int j, const Vec2D& position);
    static Segments moveHandle(const Segments& segments, int j, bool out, const Vec2D& position,
                               bool mirror);
    static Segments pullMirroredHandles(const Segments& segments, int j, const Vec2D& position);
    static Vec2D constrainToAxes(const Vec2D& anchor, const Vec2D& point);
    static std::optional<JointHit> hitJoint(const Segments& segments, const native::Mat2D& transform,
                                            const Vec2D& query, double radius);
    static std::optional<HandleHit> hitHandle(const Segments& segments,
                                              const native::Mat2D& transform, const Vec2D& query,
                                              double radius);

    // Segment indices around a joint; -1 for none.
    static int outSegIndex(const Segments& segments, int j);
    static int inSegIndex(const Segments& segments, int j);
    // The radius of a flat (arc, radius) profile at an arc.
    static double profileRadiusAt(const std::vector<double>& profile, double arc);
};

}  // namespace kavo::editor
