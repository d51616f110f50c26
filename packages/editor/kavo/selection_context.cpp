#include "editor/kavo/selection_context.hpp"

#include "kavo_widgets/framework/frame_scheduler.hpp"

namespace kavo::editor {

SelectionNotifierBase::SelectionNotifierBase(ui::FrameScheduler* scheduler)
    : scheduler_(scheduler) {}

SelectionNotifierBase::~SelectionNotifierBase() {
    // A post-frame callback still scheduled must find the selection gone.
    *disposed_ = true;
}

void SelectionNotifierBase::notifyNowOrAfterFrame(std::function<void()> notify) {
    auto phase = scheduler_ == nullptr ? ui::SchedulerPhase::idle : scheduler_->phase();
    bool buildingFrame = phase == ui::SchedulerPhase::persistentCallbacks ||
                         phase == ui::SchedulerPhase::build ||
                         phase == ui::SchedulerPhase::layout || phase == ui::SchedulerPhase::paint;
    if (!buildingFrame) {
        notify();
        return;
    }
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<bool> disposed = disposed_;
    scheduler_->addPostFrameCallback([this, disposed, notify = std::move(notify)](auto) {
        auto flag = disposed.lock();
        if (!flag || *flag) return;
        scheduled_ = false;
        notify();
    });
}

}  // namespace kavo::editor
