#include "kavo_native/ffi/path_ops_types.hpp"

#include "kavo_native/kavo_native_abi.h"

namespace kavo::native {

Vec2D PathOpsRawPath::Command::point(int i) const {
    const int64_t at = (first_ + i) * 2;
    if (i < 0 || at < 0 || at + 1 >= static_cast<int64_t>(points_->size())) {
        throw std::out_of_range("raw path point out of range");
    }
    return {(*points_)[static_cast<std::size_t>(at)], (*points_)[static_cast<std::size_t>(at + 1)]};
}

bool PathOpsRawPath::Iterator::moveNext() {
    ++verbIndex_;
    if (verbIndex_ >= static_cast<int64_t>(path_->verbs_.size())) return false;
    pointIndex_ += pointsOfRawVerb(verb_);
    const int code = path_->verbs_[static_cast<std::size_t>(verbIndex_)];
    const auto verb = rawPathVerbOf(code);
    if (!verb) throw UnexpectedPathVerb(code);
    verb_ = *verb;
    return true;
}

PathOpsRawPath::Command PathOpsRawPath::Iterator::current() const {
    const int64_t first = verb_ == RawPathVerb::move ? pointIndex_ : pointIndex_ - 1;
    return Command(verb_, &path_->points_, first);
}

namespace {

std::optional<PathOpsResult> copyPathOpsResult(const KavoPathOpsResult& record) {
    if (record.fillRule > KAVO_PATH_FILL_CLOCKWISE) return std::nullopt;
    if ((record.verbCount > 0 && record.verbs == nullptr) ||
        (record.pointCount > 0 && record.points == nullptr)) {
        return std::nullopt;
    }
    std::vector<uint8_t> verbs(record.verbs, record.verbs + record.verbCount);
    // The engine's counts are checked before the points are copied: a
    // mismatch would walk past the copy.
    if (pointsRequiredForVerbs(verbs) != 2 * static_cast<int64_t>(record.pointCount)) {
        return std::nullopt;
    }
    std::vector<float> points(record.points, record.points + 2 * std::size_t{record.pointCount});
    return PathOpsResult{PathOpsRawPath(std::move(points), std::move(verbs)),
                         static_cast<PathFillType>(record.fillRule)};
}

}  // namespace

std::optional<PathOpsResult> readPathOpsResult(const KavoPathOpsResult& record,
                                               const std::function<void(void*)>& deleteResult) {
    if (record.success == 0) return std::nullopt;
    std::optional<PathOpsResult> result;
    try {
        result = copyPathOpsResult(record);
    } catch (...) {
        deleteResult(record.handle);
        throw;
    }
    deleteResult(record.handle);
    return result;
}

}  // namespace kavo::native
