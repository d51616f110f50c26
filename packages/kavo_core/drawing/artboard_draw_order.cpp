#include <algorithm>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/drawing/artboard_draw_state.hpp"
#include "kavo_core/drawing/draw_rules.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_core/drawing/layer_mask.hpp"
#include "kavo_native/sort/dependency_sorter.hpp"

namespace kavo::model {

namespace {

// Rule targets by their dependents: a target comes before the ones placed
// relative to the drawables it governs.
class DrawTargetSorter : public native::TarjansDependencySorter<DrawTarget*> {
public:
    explicit DrawTargetSorter(const std::unordered_map<const DrawTarget*, std::vector<DrawTarget*>>&
                                  dependents)
        : dependents_(dependents) {}

protected:
    std::vector<DrawTarget*> dependentsOf(DrawTarget* const& node) override {
        auto it = dependents_.find(node);
        return it == dependents_.end() ? std::vector<DrawTarget*>() : it->second;
    }

private:
    const std::unordered_map<const DrawTarget*, std::vector<DrawTarget*>>& dependents_;
};

// A transform component's own rules: its first draw-rules child.
DrawRules* ownDrawRulesOf(Component& component) {
    if (dynamic_cast<TransformComponent*>(&component) == nullptr) return nullptr;
    auto* container = dynamic_cast<ContainerComponent*>(&component);
    for (Component* child : container->children()) {
        if (auto* rules = dynamic_cast<DrawRules*>(child)) return rules;
    }
    return nullptr;
}

// The drawables of `artboard` at `root` and below, depth first in child order.
void collectArtboardDrawables(Component* root, const Artboard& artboard,
                              std::vector<const Drawable*>& out) {
    if (root == nullptr) return;
    auto take = [&](Component& component) {
        auto* drawable = dynamic_cast<const Drawable*>(&component);
        if (drawable != nullptr && component.artboard() == &artboard) out.push_back(drawable);
    };
    take(*root);
    if (auto* container = dynamic_cast<ContainerComponent*>(root)) {
        container->forEachChild([&](Component& child) {
            take(child);
            return true;
        });
    }
}

}  // namespace

const std::vector<Drawable*>& Artboard::drawables() const { return draw_->drawables; }
Drawable* Artboard::firstDrawable() const { return draw_->firstDrawable; }
int Artboard::drawOrderVersion() const { return draw_->drawOrderVersion; }
void Artboard::setDrawOrderChangedListener(std::function<void()> listener) {
    draw_->drawOrderChanged = std::move(listener);
}

void Artboard::computeDrawOrder() {
    auto& state = *draw_;
    state.drawables.clear();
    state.allDrawRules.clear();

    // Pre-order with an explicit stack: deep trees do not grow the call stack.
    struct Visit {
        Component* component;
        DrawRules* inherited;
    };
    std::vector<Visit> stack{{this, nullptr}};
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        Component& component = *visit.component;
        DrawRules* own = ownDrawRulesOf(component);
        if (auto* drawable = dynamic_cast<Drawable*>(&component)) {
            drawable->flattenedDrawRules_ = own != nullptr ? own : visit.inherited;
            state.drawables.push_back(drawable);
        }
        DrawRules* passed = visit.inherited;
        if (own != nullptr) {
            own->parentRules_ = visit.inherited;
            state.allDrawRules.push_back(own);
            passed = own;
        }
        auto* container = dynamic_cast<ContainerComponent*>(&component);
        if (container == nullptr) continue;
        const std::size_t mark = stack.size();
        for (Component* child : container->children()) {
            if (dynamic_cast<ContainerComponent*>(child) != nullptr) {
                stack.push_back(Visit{child, passed});
            }
        }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }

    buildEditorHierarchyOrder();
    if (state.drawOrderChanged) state.drawOrderChanged();

    auto root = std::make_shared<DrawTarget>();
    std::unordered_map<const DrawTarget*, std::vector<DrawTarget*>> dependents;
    auto& rootDependents = dependents[root.get()];
    for (DrawRules* rules : state.allDrawRules) {
        for (DrawTarget* target : rules->targets()) {
            target->setRuleState(target->drawable() != nullptr ? DrawRuleState::valid
                                                               : DrawRuleState::noTarget);
            rootDependents.push_back(target);
            Drawable* placedNextTo = target->drawable();
            DrawRules* governing =
                placedNextTo != nullptr ? placedNextTo->flattenedDrawRules_ : nullptr;
            if (governing == nullptr) continue;
            for (DrawTarget* sibling : governing->targets()) {
                if (sibling == target) {
                    // It would move the drawable it is placed next to.
                    target->setRuleState(DrawRuleState::cycle);
                    continue;
                }
                dependents[sibling].push_back(target);
            }
        }
    }
    DrawTargetSorter sorter(dependents);
    auto sorted = sorter.sort(root.get());
    if (!sorted.empty()) sorted.erase(sorted.begin());
    for (DrawTarget* member : sorter.cycleNodes()) member->setRuleState(DrawRuleState::cycle);
    // A self-placed target is kept out of the splice as well.
    std::erase_if(sorted, [](const DrawTarget* t) { return t->ruleState() != DrawRuleState::valid; });
    state.sortedDrawTargets = std::move(sorted);
    sortDrawOrder();
}

void Artboard::sortDrawOrder() {
    auto& state = *draw_;
    state.drawOrderVersion =
        state.drawOrderVersion >= maxDrawOrderVersion ? 0 : state.drawOrderVersion + 1;
    for (DrawTarget* target : state.sortedDrawTargets) {
        target->first_ = target->last_ = nullptr;
        target->sortVersion_ = state.drawOrderVersion;
    }
    state.firstDrawable = nullptr;
    Drawable* head = nullptr;
    Drawable* tail = nullptr;

    for (Drawable* drawable : state.drawables) {
        DrawTarget* target = nullptr;
        for (DrawRules* rules = drawable->flattenedDrawRules_; rules != nullptr;
             rules = rules->parentRules_) {
            DrawTarget* active = rules->activeTarget();
            // A selection that is not one of these rules' sorted targets moves nothing.
            if (active != nullptr && (active->rules() != rules ||
                                      (active->ruleState() == DrawRuleState::valid &&
                                       active->sortVersion_ != state.drawOrderVersion))) {
                active = nullptr;
                break;
            }
            if (active == nullptr || active->ruleState() == DrawRuleState::valid) {
                target = active;
                break;
            }
            const auto& targets = rules->targets();
            if (std::any_of(targets.begin(), targets.end(), [](const DrawTarget* t) {
                    return t->ruleState() == DrawRuleState::valid;
                })) {
                break;
            }
        }
        if (target == nullptr) {
            drawable->prev_ = tail;
            drawable->next_ = nullptr;
            if (tail == nullptr) {
                head = drawable;
            } else {
                tail->next_ = drawable;
            }
            tail = drawable;
        } else if (target->first_ == nullptr) {
            target->first_ = target->last_ = drawable;
            drawable->prev_ = drawable->next_ = nullptr;
        } else {
            target->last_->next_ = drawable;
            drawable->prev_ = target->last_;
            target->last_ = drawable;
            drawable->next_ = nullptr;
        }
    }

    for (DrawTarget* target : state.sortedDrawTargets) {
        Drawable* first = target->first_;
        Drawable* last = target->last_;
        if (first == nullptr) continue;
        Drawable* anchor = target->drawable();
        if (target->placement() == DrawTargetPlacement::after) {
            if (anchor != nullptr && anchor->next_ != nullptr) {
                anchor->next_->prev_ = last;
                last->next_ = anchor->next_;
            }
            if (anchor == tail) tail = last;
            if (anchor != nullptr) {
                anchor->next_ = first;
                first->prev_ = anchor;
            }
        } else {
            if (anchor != nullptr && anchor->prev_ != nullptr) {
                anchor->prev_->next_ = first;
                first->prev_ = anchor->prev_;
            }
            if (anchor == head) head = first;
            if (anchor != nullptr) anchor->prev_ = last;
            last->next_ = anchor;
        }
    }

    state.firstDrawable = tail;
    int order = 0;
    for (Drawable* d = tail; d != nullptr; d = d->prev_) d->drawOrder_ = order++;
    computeMaskRanges();
}

void Artboard::computeMaskRanges() {
    auto& state = *draw_;
    state.clearMaskRanges();
    KavoFile* file = document();
    if (file == nullptr) return;
    for (const auto& mask : file->cachedObjectsOfType<LayerMask>().as<LayerMask>()) {
        if (mask->artboard() != this || !mask->isVisible() || !mask->validate()) continue;
        Component* owner = mask->parent();
        if (owner == nullptr) continue;
        std::vector<const Drawable*> content;
        collectArtboardDrawables(owner, *this, content);
        if (content.empty()) continue;
        ArtboardDrawState::DrawableSet contentSet(content.begin(), content.end());

        // The content must be one unbroken run of the paint order.
        Drawable* start = nullptr;
        Drawable* end = nullptr;
        std::size_t seen = 0;
        bool broken = false;
        for (Drawable* d = state.firstDrawable; d != nullptr && seen < contentSet.size();
             d = d->prev_) {
            if (contentSet.contains(d)) {
                if (start == nullptr) start = d;
                end = d;
                ++seen;
            } else if (start != nullptr) {
                broken = true;
                break;
            }
        }
        if (start == nullptr || broken) continue;

        std::vector<const Drawable*> sources;
        collectArtboardDrawables(mask->source(), *this, sources);
        state.maskRangeStarts[start].push_back(mask.get());
        state.maskRangeEnds[end].push_back(mask.get());
        state.maskContent[mask.get()] = std::move(contentSet);
        auto& sourceSet = state.maskSources[mask.get()];
        sourceSet.insert(sources.begin(), sources.end());
        if ((mask->maskFlags() & 0x8) == 0) {
            state.hiddenMaskSources.insert(sourceSet.begin(), sourceSet.end());
        }
    }
}

}  // namespace kavo::model
