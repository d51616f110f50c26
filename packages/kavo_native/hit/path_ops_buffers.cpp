#include "kavo_native/hit/path_ops_buffers.hpp"

namespace kavo::native {

namespace {

// Verb codes of the engine (the library's C interface has the same).
enum : uint8_t {
    kBufferMove = 0,
    kBufferLine = 1,
    kBufferQuad = 2,
    kBufferCubic = 4,
    kBufferClose = 5
};

// Floats per verb code; -1 for codes that are not verbs.
int pathOpsFloatsOfVerb(int verb) {
    switch (verb) {
        case kBufferMove:
        case kBufferLine: return 2;
        case kBufferQuad: return 4;
        case kBufferCubic: return 6;
        case kBufferClose: return 0;
        default: return -1;
    }
}

}  // namespace

int64_t pointsRequiredForVerbs(const std::vector<uint8_t>& verbs) {
    int64_t total = 0;
    for (uint8_t v : verbs) {
        const int n = pathOpsFloatsOfVerb(v);
        if (n < 0) return -1;
        total += n;
    }
    return total;
}

void PathOpsPathBuffers::add(uint8_t verb, std::initializer_list<double> coordinates) {
    points_.reset();
    verbs_.reset();
    verbList_.push_back(verb);
    pointList_.insert(pointList_.end(), coordinates);
}

void PathOpsPathBuffers::moveTo(double x, double y) {
    add(kBufferMove, {x, y});
}
void PathOpsPathBuffers::lineTo(double x, double y) {
    add(kBufferLine, {x, y});
}
void PathOpsPathBuffers::quadTo(double cx, double cy, double x, double y) {
    add(kBufferQuad, {cx, cy, x, y});
}
void PathOpsPathBuffers::cubicTo(double ax, double ay, double bx, double by, double x, double y) {
    add(kBufferCubic, {ax, ay, bx, by, x, y});
}
void PathOpsPathBuffers::close() {
    add(kBufferClose, {});
}

const std::vector<float>& PathOpsPathBuffers::points() const {
    if (!points_) points_.emplace(pointList_.begin(), pointList_.end());
    return *points_;
}

const std::vector<uint8_t>& PathOpsPathBuffers::verbs() const {
    if (!verbs_) {
        verbs_.emplace();
        verbs_->reserve(verbList_.size());
        for (int v : verbList_) verbs_->push_back(static_cast<uint8_t>(v));
    }
    return *verbs_;
}

bool PathOpsPathBuffers::isConsistent() const {
    return pointsRequiredForVerbs(verbs()) == static_cast<int64_t>(points().size());
}

}  // namespace kavo::native
