#include "kavo_widgets/framework/view_host.hpp"

#include <QCoreApplication>

#include "kavo_widgets/framework/clock.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/pointer_router.hpp"
#include "utilities/async/frame_debounce.hpp"

namespace kavo::ui {
namespace {
// The host whose frames end the shared end-of-frame debounce.
ViewHost* frameEndHost = nullptr;
}  // namespace

ViewHost::ViewHost(ViewBuilder root, std::shared_ptr<Clock> clock, QSize size)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      scheduler_(std::make_unique<FrameScheduler>(*clock_)),
      router_(std::make_unique<PointerRouter>(*this)),
      root_(std::move(root)) {
    context_.clock = clock_.get();
    context_.scheduler = scheduler_.get();
    context_.router = router_.get();
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(router_.get());
    // Regions that moved under a still pointer get their enter and exit after layout.
    hoverCallback_ = scheduler_->addPersistentFrameCallback([this](Duration) {
        scheduler_->addPostFrameCallback([this](Duration) { router_->refreshHover(); });
    });
    resize(size);
    frameEndHost = this;
    utilities::setFrameEndScheduler([this](std::function<void()> flush) {
        pendingFrameEndFlush_ = std::move(flush);
        scheduler_->addPostFrameCallback([this](Duration) {
            if (auto f = std::exchange(pendingFrameEndFlush_, {})) f();
        });
        scheduler_->scheduleFrame();
    });
    mountAsRoot(&context_);
}

ViewHost::~ViewHost() {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(router_.get());
    scheduler_->removePersistentFrameCallback(hoverCallback_);
    unmountTree();
    if (frameEndHost == this) {
        frameEndHost = nullptr;
        utilities::setFrameEndScheduler(nullptr);
    }
    // A flush asked of this host still runs, or the shared debounce would stay stuck.
    if (auto f = std::exchange(pendingFrameEndFlush_, {})) f();
    // Children go before the scheduler and router they point at.
    for (View* child : childViews()) delete child;
}

void ViewHost::setRoot(ViewBuilder root) {
    root_ = std::move(root);
    markNeedsBuild();
}

void ViewHost::build(Build& b) {
    b.add(root_);
}

}  // namespace kavo::ui
