#include "kavo_core/guides/guide.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/guides/guide_component.hpp"

namespace kavo::model {

namespace {

// Stored enumeration indexes past the end read as the first value.
template <class E>
E guideEnumAt(int64_t index, int64_t size) {
    return static_cast<E>(index >= 0 && index < size ? index : 0);
}

}  // namespace

GuideType Guide::guideType() const { return guideEnumAt<GuideType>(guideTypeValue(), 3); }

GuideAlignment Guide::alignment() const {
    return guideEnumAt<GuideAlignment>(alignmentValue(), 4);
}

double Guide::stripeExtent(double length) const {
    if (alignment() != GuideAlignment::stretch) return guideWidth();
    // A uint that arrived past int64's range reads as negative: no stripes.
    if (count() <= 0) return 0;
    const double n = static_cast<double>(count());
    const double extent = (length - 2 * margin() - (n - 1) * gutter()) / n;
    return extent > 0 ? extent : 0;
}

std::vector<double> Guide::stripeStarts(double length) const {
    std::vector<double> starts;
    const double extent = stripeExtent(length);
    if (count() <= 0 || !(extent > 0)) return starts;
    const double n = static_cast<double>(count());
    const double total = n * extent + (n - 1) * gutter();
    double first = margin();
    switch (alignment()) {
        case GuideAlignment::leading: first = offset(); break;
        case GuideAlignment::trailing: first = length - offset() - total; break;
        case GuideAlignment::center: first = (length - total) / 2 + offset(); break;
        case GuideAlignment::stretch: break;
    }
    const double step = extent + gutter();
    if (!std::isfinite(first) || !std::isfinite(step)) {
        // Only the first stripe has a place of its own.
        if (std::isfinite(first) && first < length && first + extent > 0) starts.push_back(first);
        return starts;
    }
    const auto limit = static_cast<std::size_t>(maxStripes);
    if (!(step > 0)) {
        // Gutters eating the stripes lay them over or before each other.
        for (double i = 0; i < n && starts.size() < limit; ++i) {
            const double start = first + i * step;
            if (start < length && start + extent > 0) starts.push_back(start);
            if (start + extent <= 0) break;
        }
        return starts;
    }
    // Skip the stripes that end before 0 without walking them.
    double skip = first + extent > 0 ? 0 : std::ceil((-first - extent) / step);
    if (first + skip * step + extent <= 0) skip += 1;
    for (double i = skip; i < n && starts.size() < limit; ++i) {
        const double start = first + i * step;
        if (start >= length) break;
        starts.push_back(start);
    }
    return starts;
}

GuideComponent* Guide::guideComponent() const {
    return dynamic_cast<GuideComponent*>(componentLink_.target());
}

void Guide::onAddedDirty() {
    Component::onAddedDirty();
    componentLink_.follow(*this, guideComponentId());
    if (auto* component = guideComponent()) component->internalAddGuide(*this);
}

void Guide::onRemoved() {
    if (auto* component = guideComponent()) component->internalRemoveGuide(*this);
    componentLink_.release();
    Component::onRemoved();
}

void Guide::guideComponentIdChanged(const core::Id&, const core::Id& to) {
    if (auto* component = guideComponent()) component->internalRemoveGuide(*this);
    componentLink_.follow(*this, to);
    if (auto* component = guideComponent()) component->internalAddGuide(*this);
}

bool Guide::validate() {
    return Component::validate() && (artboard() != nullptr || canBeOrphaned());
}

std::shared_ptr<Guide> Guide::cloneGuideProperties() const {
    auto clone = std::make_shared<Guide>();
    clone->setGuideTypeValue(guideTypeValue());
    clone->setGridSize(gridSize());
    clone->setCount(count());
    clone->setAlignmentValue(alignmentValue());
    clone->setColor(color());
    clone->setGuideWidth(guideWidth());
    clone->setOffset(offset());
    clone->setGutter(gutter());
    clone->setMargin(margin());
    clone->setFlags(flags());
    return clone;
}

void Guide::guideTypeValueChanged(int64_t, int64_t) { redraw_.notify(); }
void Guide::colorChanged(int64_t, int64_t) { redraw_.notify(); }
void Guide::gridSizeChanged(double, double) { redraw_.notify(); }
void Guide::countChanged(int64_t, int64_t) { redraw_.notify(); }
void Guide::alignmentValueChanged(int64_t, int64_t) { redraw_.notify(); }
void Guide::guideWidthChanged(double, double) { redraw_.notify(); }
void Guide::offsetChanged(double, double) { redraw_.notify(); }
void Guide::gutterChanged(double, double) { redraw_.notify(); }
void Guide::marginChanged(double, double) { redraw_.notify(); }

void Guide::flagsChanged(int64_t from, int64_t to) {
    Component::flagsChanged(from, to);
    redraw_.notify();
}

void Guide::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    Component::parentChanged(from, to);
    redraw_.notify();
}

}  // namespace kavo::model
