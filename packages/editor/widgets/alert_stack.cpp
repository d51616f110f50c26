#include "editor/widgets/alert_stack.hpp"

#include <algorithm>

#include "editor/kavo/editor_alert.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::editor {

double alertSlideCurve(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Cubic ease-in-out: slow at both ends, symmetric about the middle.
    return t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) * (-2 * t + 2) / 2;
}

AlertStack::AlertStack(utilities::ValueListenable<Alerts>& alerts, AlertsDirection direction,
                       bool animated)
    : alerts_(&alerts), direction_(direction), animated_(animated) {
    rebuildLater_ = utilities::makeDebounceCallback([this] { rebuild(); });
    listSubscription_ = alerts.listen([this] { rebuild(); });
    rebuild();
}

AlertStack::~AlertStack() {
    dispose();
}

void AlertStack::dispose() {
    if (disposed_) return;
    disposed_ = true;
    listSubscription_.cancel();
    utilities::cancelDebounce(rebuildLater_);
    entries_.clear();
    retained_.clear();
}

bool AlertStack::inList(const EditorAlert* alert) const {
    const auto& list = alerts_->value();
    return std::any_of(list.begin(), list.end(),
                       [alert](const auto& item) { return item.get() == alert; });
}

AlertStack::Slide* AlertStack::slideOf(const EditorAlert* alert) {
    auto found = std::find_if(retained_.begin(), retained_.end(),
                              [alert](const Slide& slide) { return slide.alert.get() == alert; });
    return found == retained_.end() ? nullptr : &*found;
}

void AlertStack::rebuild() {
    if (disposed_) return;
    // A copy: a listener of the list may change it while we read it.
    const Alerts list = alerts_->value();
    std::vector<Entry> next;
    if (animated_) {
        for (const auto& alert : list) {
            if (alert && !slideOf(alert.get())) retained_.push_back({alert, 0});
        }
        for (auto it = retained_.rbegin(); it != retained_.rend(); ++it) {
            next.push_back({it->alert, inList(it->alert.get()), alertSlideCurve(it->progress)});
        }
    } else {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (*it) next.push_back({*it, true, 1});
        }
    }
    entries_ = std::move(next);
    changed_.notifyListeners();
}

bool AlertStack::animating() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& entry) {
        return entry.active ? entry.factor < 1 : entry.factor > 0;
    });
}

void AlertStack::advance(std::chrono::microseconds elapsed) {
    if (disposed_ || !animated_ || elapsed.count() <= 0) return;
    const double step =
        static_cast<double>(elapsed.count()) / std::chrono::microseconds(kSlideDuration).count();
    bool moved = false;
    std::vector<EditorAlert*> shut;
    for (auto& entry : entries_) {
        Slide* slide = slideOf(entry.alert.get());
        if (!slide) continue;  // already dropped, waiting for the rebuild
        const double before = slide->progress;
        slide->progress = std::clamp(before + (entry.active ? step : -step), 0.0, 1.0);
        if (slide->progress == before) continue;
        moved = true;
        entry.factor = alertSlideCurve(slide->progress);
        if (!entry.active && slide->progress == 0) shut.push_back(entry.alert.get());
    }
    for (EditorAlert* alert : shut) {
        auto found = std::find_if(retained_.begin(), retained_.end(),
                                  [alert](const Slide& s) { return s.alert.get() == alert; });
        if (found == retained_.end()) continue;
        retained_.erase(found);
        utilities::debounce(rebuildLater_, kRebuildDelay, true);
    }
    if (moved) changed_.notifyListeners();
}

bool AlertStack::press(EditorAlert& alert) {
    if (!alert.dismissesOnPress()) return false;
    return alert.dismiss();
}

}  // namespace kavo::editor
