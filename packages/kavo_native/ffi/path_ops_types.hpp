#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavo_native/ffi/raw_path_verb.hpp"
#include "kavo_native/hit/path_ops_buffers.hpp"
#include "kavo_native/math/vec2d.hpp"
#include "kavo_native/render/render_contracts.hpp"

struct KavoPathOpsResult;

namespace kavo::native {

// A verb code the walker does not know.
class UnexpectedPathVerb : public std::logic_error {
public:
    explicit UnexpectedPathVerb(int code)
        : std::logic_error("Unexpected path verb " + std::to_string(code)) {}
};

// A result path, copied out of native memory.
class PathOpsRawPath {
public:
    PathOpsRawPath(std::vector<float> points, std::vector<uint8_t> verbs)
        : points_(std::move(points)), verbs_(std::move(verbs)) {}
    const std::vector<float>& points() const { return points_; }
    const std::vector<uint8_t>& verbs() const { return verbs_; }

    // One command of a walk. For line, quad and cubic point 0 is the current
    // point before the command; point() past the array throws std::out_of_range.
    class Command {
    public:
        Command(RawPathVerb verb, const std::vector<float>* points, int64_t first)
            : verb(verb), points_(points), first_(first) {}
        RawPathVerb verb;
        Vec2D point(int i) const;

    private:
        const std::vector<float>* points_;
        int64_t first_;
    };

    // Walks one command per verb: while (it.moveNext()) it.current().
    class Iterator {
    public:
        explicit Iterator(const PathOpsRawPath& path) : path_(&path) {}
        // Throws UnexpectedPathVerb on an unknown code.
        bool moveNext();
        Command current() const;

    private:
        const PathOpsRawPath* path_;
        int64_t verbIndex_ = -1;
        int64_t pointIndex_ = -1;
        RawPathVerb verb_ = RawPathVerb::move;
    };
    Iterator iterator() const { return Iterator(*this); }

private:
    std::vector<float> points_;
    std::vector<uint8_t> verbs_;
};

struct PathOpsResult {
    PathOpsRawPath path;
    PathFillType fillType;
};

// Reads a record of the engine and frees the native result (when there is
// one to free). None for a failure, a fill rule out of range, or counts that
// do not agree: the verbs must need exactly the points the record carries.
std::optional<PathOpsResult> readPathOpsResult(const KavoPathOpsResult& record,
                                               const std::function<void(void*)>& deleteResult);

}  // namespace kavo::native
