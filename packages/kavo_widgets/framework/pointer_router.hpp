#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "kavo_widgets/framework/pointer_event.hpp"

namespace kavo::ui {

class View;

// Implemented by views that track the mouse (enter, hover, exit).
class MouseTrackerTarget {
public:
    virtual ~MouseTrackerTarget() = default;
    virtual void mouseEnter(const PointerEvent& event) = 0;
    virtual void mouseHover(const PointerEvent& event) = 0;
    virtual void mouseExit(const PointerEvent& event) = 0;
};

// Routes pointer events through one view tree. A press is hit-tested once and
// its moves and release go to the same path; hovers, wheel signals and mouse
// regions are hit-tested per event. Every view on the path gets the event,
// innermost first; stopping it is the listeners' business (PropagatingEvent).
class PointerRouter : public QObject {
public:
    explicit PointerRouter(View& root);
    ~PointerRouter() override;

    // Routes an event whose `position` is in root coordinates; fills eventId and delta.
    void dispatch(PointerEvent event);
    // The pointer left the tree: every hovered region gets an exit.
    void pointerLeft(Duration timeStamp);
    // Re-runs mouse tracking at the last hover position (after a layout change).
    void refreshHover();

    std::uint64_t lastEventId() const { return nextEventId_ - 1; }
    bool isPressed(int pointer = 0) const { return downPaths_.count(pointer) != 0; }

    // Translates the Qt mouse and wheel events of the tree's widgets.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Path = std::vector<QPointer<View>>;
    Path hitPath(QPointF position) const;
    void deliver(const Path& path, const PointerEvent& event);
    void updateMouseRegions(const Path& path, const PointerEvent& event, bool sendHover);

    View& root_;
    std::uint64_t nextEventId_ = 1;
    std::map<int, Path> downPaths_;
    Path panPath_;
    std::map<int, QPointF> lastPositions_;
    Path hoveredRegions_;
    std::optional<PointerEvent> lastHover_;
    const void* lastQtEvent_ = nullptr;
    std::uint64_t lastQtTimestamp_ = 0;
    int lastQtType_ = 0;
};

}  // namespace kavo::ui
