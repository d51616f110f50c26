#include "kavo_native/text/raw_path.hpp"

#include <stdexcept>
#include <string>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/text/text_bindings.hpp"

namespace kavo::native {

namespace {

RawPathVerb glyphPathVerbOf(uint8_t byte) {
    const auto verb = rawPathVerbOf(byte);
    if (!verb) throw std::runtime_error("Unexpected nativeVerb: " + std::to_string(byte));
    return *verb;
}

}  // namespace

Vec2D RawPathCommand::point(std::size_t i) const {
    if (i >= available_) throw std::out_of_range("raw path point past the path's points");
    return {points_[2 * i], points_[2 * i + 1]};
}

bool RawPathIterator::moveNext() {
    if (verbIndex_ + 1 >= static_cast<std::ptrdiff_t>(verbCount_)) {
        verbIndex_ = static_cast<std::ptrdiff_t>(verbCount_);
        return false;
    }
    const RawPathVerb next = glyphPathVerbOf(verbs_[verbIndex_ + 1]);
    ++verbIndex_;
    pointIndex_ += pointsOfRawVerb(verb_);
    verb_ = next;
    return true;
}

RawPathCommand RawPathIterator::current() const {
    if (verbIndex_ < 0 || verbIndex_ >= static_cast<std::ptrdiff_t>(verbCount_)) {
        throw std::out_of_range("raw path iterator has no current command");
    }
    // A move's point is its target; the others start at the point before theirs.
    const std::ptrdiff_t first = verb_ == RawPathVerb::move ? pointIndex_ : pointIndex_ - 1;
    if (first < 0 || static_cast<std::size_t>(first) >= pointCount_) {
        return RawPathCommand(verb_, points_, 0);
    }
    return RawPathCommand(verb_, points_ + 2 * first,
                          pointCount_ - static_cast<std::size_t>(first));
}

RawPathFFI::RawPathFFI(TextBindings& bindings, const KavoGlyphPath& path)
    : bindings_(&bindings), path_(path) {
    // The points the valid verbs use: iteration never reads further.
    for (uint16_t i = 0; path_.verbs != nullptr && i < path_.verbCount; ++i) {
        const auto verb = rawPathVerbOf(path_.verbs[i]);
        if (!verb) break;
        pointCount_ += static_cast<std::size_t>(pointsOfRawVerb(*verb));
    }
}

RawPathFFI::~RawPathFFI() {
    releaseFromDestructor([this] { dispose(); });
}

RawPathIterator RawPathFFI::iterator() const {
    if (path_.path == nullptr) return RawPathIterator(nullptr, 0, nullptr, 0);
    return RawPathIterator(path_.points, pointCount_, path_.verbs, path_.verbCount);
}

void RawPathFFI::dispose() {
    if (path_.path == nullptr) return;
    void* path = path_.path;
    path_ = KavoGlyphPath{};
    pointCount_ = 0;
    bindings_->deleteGlyphPath(path);
}

RawPathIterator BufferRawPath::iterator() const {
    return RawPathIterator(points_.data(), points_.size() / 2, verbs_.data(), verbs_.size());
}

}  // namespace kavo::native
