#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "utilities/async/debounce.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::utilities {
template <class T>
class ValueListenable;
}

namespace kavo::editor {

class EditorAlert;

enum class AlertsDirection { fromTop, fromBottom };

// What an alerts display shows: the panels of a file's alert list, newest first, each with
// the height factor of its slide. An animated stack keeps an alert that left the list until
// its panel has slid shut; one that is not animated shows the list as it is.
class AlertStack {
public:
    using Alerts = std::vector<std::shared_ptr<EditorAlert>>;
    static constexpr std::chrono::milliseconds kSlideDuration{300};
    static constexpr std::chrono::milliseconds kRebuildDelay{15};

    struct Entry {
        std::shared_ptr<EditorAlert> alert;
        // Still in the file's list.
        bool active = true;
        // The share of its own height the panel takes, 0 to 1.
        double factor = 1;
        // Drawn clipped to its box while the factor is below 1.
        bool clipped() const { return factor < 1; }
    };

    AlertStack(utilities::ValueListenable<Alerts>& alerts, AlertsDirection direction,
               bool animated);
    ~AlertStack();
    AlertStack(const AlertStack&) = delete;
    AlertStack& operator=(const AlertStack&) = delete;

    AlertsDirection direction() const { return direction_; }
    bool animated() const { return animated_; }
    // Newest first.
    const std::vector<Entry>& entries() const { return entries_; }
    // How many alerts the stack holds beyond the shown list's frame (the retained set).
    std::size_t retainedCount() const { return retained_.size(); }
    // Only an animated stack casts the drop shadow.
    bool castsShadow() const { return animated_ && !entries_.empty(); }

    // Moves the slides on by the frame's time.
    void advance(std::chrono::microseconds elapsed);
    bool animating() const;

    // A pointer press on a panel: dismisses the alert when its kind allows it.
    bool press(EditorAlert& alert);

    // Fires when the entries were rebuilt or a factor moved.
    utilities::ChangeNotifier& changes() { return changed_; }

    // Stops listening and cancels a pending rebuild; also done by the destructor.
    void dispose();

private:
    struct Slide {
        std::shared_ptr<EditorAlert> alert;
        // Linear progress of the slide, 0 shut to 1 open.
        double progress = 0;
    };

    void rebuild();
    bool inList(const EditorAlert* alert) const;
    Slide* slideOf(const EditorAlert* alert);

    utilities::ValueListenable<Alerts>* alerts_;
    AlertsDirection direction_;
    bool animated_;
    bool disposed_ = false;
    // Insertion order; only used when animated.
    std::vector<Slide> retained_;
    std::vector<Entry> entries_;
    utilities::DebounceCallback rebuildLater_;
    utilities::Subscription listSubscription_;
    utilities::ChangeNotifier changed_;
};

// The ease-in-out curve of the panels' slide.
double alertSlideCurve(double t);

}  // namespace kavo::editor
