#pragma once

#include <functional>
#include <optional>

#include "kavo_widgets/framework/clock.hpp"

namespace kavo::ui {

class FrameScheduler;

// Calls back once per frame while active, with the time since it started (the
// first tick reports zero). Stops when destroyed.
class Ticker {
public:
    Ticker(FrameScheduler& scheduler, std::function<void(Duration elapsed)> onTick);
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    ~Ticker();

    void start();
    void stop();
    bool isActive() const { return callbackId_ != 0; }

private:
    void schedule();

    FrameScheduler& scheduler_;
    std::function<void(Duration)> onTick_;
    std::optional<Duration> startTime_;
    int callbackId_ = 0;
};

}  // namespace kavo::ui
