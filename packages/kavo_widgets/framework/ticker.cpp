#include "kavo_widgets/framework/ticker.hpp"

#include "kavo_widgets/framework/frame_scheduler.hpp"

namespace kavo::ui {

Ticker::Ticker(FrameScheduler& scheduler, std::function<void(Duration)> onTick)
    : scheduler_(scheduler), onTick_(std::move(onTick)) {}

Ticker::~Ticker() {
    stop();
}

void Ticker::start() {
    if (isActive()) return;
    startTime_.reset();
    schedule();
}

void Ticker::stop() {
    if (callbackId_ != 0) scheduler_.cancelFrameCallback(std::exchange(callbackId_, 0));
}

void Ticker::schedule() {
    callbackId_ = scheduler_.scheduleFrameCallback([this](Duration timeStamp) {
        callbackId_ = 0;
        if (!startTime_) startTime_ = timeStamp;
        // Scheduled before the tick, so a tick that stops the ticker has the last word.
        schedule();
        auto onTick = onTick_;
        onTick(timeStamp - *startTime_);
    });
}

}  // namespace kavo::ui
