#include "kavo_core/animation/blend_state_1d.hpp"

#include <algorithm>
#include <set>

#include "kavo_core/animation/blend_animation_1d.hpp"

namespace kavo::model {

void BlendState1D::computeMixValues() {
    maxValue_ = -std::numeric_limits<double>::max();
    minValue_ = std::numeric_limits<double>::max();
    sorted_.clear();
    std::set<double> seen;
    std::vector<BlendAnimation1D*> duplicates;
    for (BlendAnimation* listed : animations()) {
        auto* animation = dynamic_cast<BlendAnimation1D*>(listed);
        if (animation == nullptr) continue;
        const double value = animation->value();
        if (!seen.insert(value).second) {
            duplicates.push_back(animation);
            continue;
        }
        sorted_.push_back(animation);
        maxValue_ = std::max(maxValue_, value);
        minValue_ = std::min(minValue_, value);
    }
    std::sort(sorted_.begin(), sorted_.end(),
              [](const BlendAnimation1D* a, const BlendAnimation1D* b) {
                  return a->value() < b->value();
              });
    for (size_t i = 0; i < sorted_.size(); i++) sorted_[i]->setIndex(static_cast<int>(i));
    for (BlendAnimation1D* duplicate : duplicates) {
        // Equal values share the index of the first one listed.
        auto first = std::find_if(sorted_.begin(), sorted_.end(), [&](const BlendAnimation1D* a) {
            return a->value() == duplicate->value();
        });
        duplicate->setIndex(static_cast<int>(first - sorted_.begin()));
    }
    mixValuesNotifier_.notify();
}

std::vector<BlendAnimation1D*> BlendState1D::blendAnimationsForExport() const {
    std::vector<BlendAnimation1D*> ordered;
    for (BlendAnimation* listed : animations()) {
        if (auto* animation = dynamic_cast<BlendAnimation1D*>(listed)) ordered.push_back(animation);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const BlendAnimation1D* a, const BlendAnimation1D* b) {
                         return a->value() < b->value();
                     });
    return ordered;
}

void BlendState1D::onAdded() {
    BlendState1DBase::onAdded();
    computeMixValues();
}

}  // namespace kavo::model
