#pragma once

namespace kavo::ui {

class Clock;
class FrameScheduler;
class PointerRouter;

// What every view of one tree shares; owned by the tree's ViewHost.
struct ViewContext {
    Clock* clock = nullptr;
    FrameScheduler* scheduler = nullptr;
    PointerRouter* router = nullptr;
};

}  // namespace kavo::ui
