#include <optional>
#include <unordered_set>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/drawing/artboard_draw_state.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_core/drawing/layer_mask.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {

using MaskSet = std::unordered_set<const LayerMask*>;

// The union of the painted boxes of a set of drawables; absent when any
// visible member's box is unknown or nothing contributes.
std::optional<native::AABB> paintedBoundsOfSet(const ArtboardDrawState::DrawableSet* set,
                                               const Artboard& artboard) {
    if (set == nullptr || set->empty()) return std::nullopt;
    std::optional<native::AABB> result;
    for (const Drawable* d : *set) {
        if (d == static_cast<const Drawable*>(&artboard) || d->isHidden() ||
            d->renderOpacity() == 0) {
            continue;
        }
        const auto box = d->paintedWorldBounds();
        if (!box) return std::nullopt;
        if (!(box->width() > 0) || !(box->height() > 0)) continue;
        if (!result) {
            result = *box;
        } else {
            native::AABB::combine(*result, *result, *box);
        }
    }
    return result;
}

const ArtboardDrawState::DrawableSet* findMaskSet(
    const std::unordered_map<const LayerMask*, ArtboardDrawState::DrawableSet>& map,
    const LayerMask& mask) {
    auto it = map.find(&mask);
    return it == map.end() ? nullptr : &it->second;
}

// One walk of the chain with its own open masks and erased drawables.
struct MaskWalk {
    std::vector<LayerMask*> open;
    ArtboardDrawState::DrawableSet erased;
};

// Opens, closes and covers layer masks for one painting of an artboard.
// `covering` holds the masks whose coverage is being painted: a mask's
// sources may be another mask's content and the other way round, and
// reopening one of them there would never end.
class ArtboardMaskPainter {
public:
    ArtboardMaskPainter(Artboard& artboard, ArtboardDrawState& state, native::Renderer& renderer,
                        const native::Mat2D* viewTransform)
        : artboard_(artboard),
          state_(state),
          renderer_(renderer),
          viewTransform_(viewTransform),
          generation_(state.generation) {}

    // Paints one drawable. A drawable or callback that removes a component
    // while it paints leaves the chain and the ranges stale: a checked error.
    void paint(Drawable& d) {
        d.editorRender(renderer_, viewTransform_);
        if (state_.generation != generation_) {
            throw fractional::ConcurrentModificationError();
        }
    }

    void openAt(const Drawable& d, MaskWalk& walk) {
        auto it = state_.maskRangeStarts.find(&d);
        if (it == state_.maskRangeStarts.end()) return;
        for (LayerMask* mask : it->second) {
            if (covering_.contains(mask)) continue;
            if (artboard_.maskErasesEverything(*mask)) {
                if (const auto* content = findMaskSet(state_.maskContent, *mask)) {
                    walk.erased.insert(content->begin(), content->end());
                }
                continue;
            }
            const auto mode = static_cast<native::MaskMode>(mask->maskModeValue() & 3);
            if (renderer_.beginMask(mode, artboard_.maskBounds(*mask), mask->maskHandle(),
                                    mask->resolution())) {
                walk.open.push_back(mask);
            }
        }
    }

    void closeAt(const Drawable& d, MaskWalk& walk) {
        auto it = state_.maskRangeEnds.find(&d);
        if (it == state_.maskRangeEnds.end()) return;
        // A copy: painting coverage may not change the lists, but the walk
        // must not depend on that.
        const auto ending = it->second;
        for (auto m = ending.rbegin(); m != ending.rend(); ++m) {
            auto pos = std::find(walk.open.begin(), walk.open.end(), *m);
            if (pos == walk.open.end()) continue;
            walk.open.erase(pos);
            renderer_.beginMaskSource();
            if (state_.maskSources.contains(*m)) paintCoverage(**m);
            renderer_.endMask();
        }
    }

    void closeRemaining(MaskWalk& walk) {
        while (!walk.open.empty()) {
            walk.open.pop_back();
            renderer_.endMask();
        }
    }

    void paintCoverage(LayerMask& mask) {
        const auto* sources = findMaskSet(state_.maskSources, mask);
        if (sources == nullptr) return;
        covering_.insert(&mask);
        MaskWalk walk;
        for (Drawable* d = state_.firstDrawable; d != nullptr; d = d->prev()) {
            if (!sources->contains(d)) continue;
            openAt(*d, walk);
            if (!d->isHidden() && d->renderOpacity() != 0 && !walk.erased.contains(d)) paint(*d);
            closeAt(*d, walk);
        }
        closeRemaining(walk);
        covering_.erase(&mask);
    }

private:
    Artboard& artboard_;
    ArtboardDrawState& state_;
    native::Renderer& renderer_;
    const native::Mat2D* viewTransform_;
    const uint64_t generation_;
    MaskSet covering_;
};

}  // namespace

void Artboard::render(native::Renderer& renderer, int flags, const native::Mat2D* viewTransform) {
    renderer.save();
    const native::Vec2D o = origin();
    renderer.translate(o.x, o.y);
    if (rotation() != 0 || scaleX() != 1 || scaleY() != 1) renderer.transform(selfTransform());
    if (clip()) {
        auto path = renderer.factory().makePath();
        if (path) {
            path->addRect({-o.x, -o.y, actualWidth() - o.x, actualHeight() - o.y});
            renderer.clipPath(*path);
        }
    }
    // Background paints join with the artboard's shape paints.
    if ((flags & 0x1) != 0) renderDrawables(renderer, firstDrawable(), this, viewTransform);
    renderer.restore();
}

void Artboard::renderDrawables(native::Renderer& renderer, Drawable* first, const Drawable* skip,
                               const native::Mat2D* viewTransform) {
    ArtboardMaskPainter painter(*this, *draw_, renderer, viewTransform);
    MaskWalk walk;
    const double guideOpacity = renderGuideOpacity;
    double modulation = 1;
    for (Drawable* d = first; d != nullptr; d = d->prev()) {
        painter.openAt(*d, walk);
        if (!d->isHidden() && d->renderOpacity() != 0 && d != skip && !walk.erased.contains(d) &&
            !draw_->hiddenMaskSources.contains(d)) {
            const double c = guideOpacity != 1 && d->isGuide() ? guideOpacity : 1;
            if (c != 0) {
                if (c != modulation) {
                    renderer.modulateOpacity(c / modulation);
                    modulation = c;
                }
                painter.paint(*d);
            }
        }
        painter.closeAt(*d, walk);
    }
    painter.closeRemaining(walk);
}

bool Artboard::maskErasesEverything(const LayerMask& mask) const {
    const int64_t mode = mask.maskModeValue() & 3;
    if (mode == 1 || mode == 3 || mask.hasUsableCustomBounds()) return false;
    const auto content = paintedBoundsOfSet(findMaskSet(draw_->maskContent, mask), *this);
    const auto sources = paintedBoundsOfSet(findMaskSet(draw_->maskSources, mask), *this);
    if (!content || !sources) return false;
    return content->maxX() <= sources->minX() || sources->maxX() <= content->minX() ||
           content->maxY() <= sources->minY() || sources->maxY() <= content->minY();
}

native::AABB Artboard::maskBounds(const LayerMask& mask) const {
    const native::AABB full(0, 0, actualWidth(), actualHeight());
    if (mask.hasUsableCustomBounds()) return mask.customBounds();
    auto box = paintedBoundsOfSet(findMaskSet(draw_->maskContent, mask), *this);
    if (!box) return full;
    const int64_t mode = mask.maskModeValue() & 3;
    if (mode == 0 || mode == 2) {
        if (const auto sources =
                paintedBoundsOfSet(findMaskSet(draw_->maskSources, mask), *this)) {
            const native::AABB meet(std::max(box->minX(), sources->minX()),
                                    std::max(box->minY(), sources->minY()),
                                    std::min(box->maxX(), sources->maxX()),
                                    std::min(box->maxY(), sources->maxY()));
            if (meet.width() <= 0 || meet.height() <= 0) return full;
            box = meet;
        }
    }
    if (clip()) {
        const native::AABB clamped(std::max(box->minX(), full.minX()),
                                   std::max(box->minY(), full.minY()),
                                   std::min(box->maxX(), full.maxX()),
                                   std::min(box->maxY(), full.maxY()));
        return clamped.width() > 0 && clamped.height() > 0 ? clamped : full;
    }
    return *box;
}

}  // namespace kavo::model
