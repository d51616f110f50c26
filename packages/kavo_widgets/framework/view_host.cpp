#include "kavo_widgets/framework/view_host.hpp"

#include <QCoreApplication>

#include "kavo_widgets/framework/clock.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/pointer_router.hpp"

namespace kavo::ui {

ViewHost::ViewHost(ViewBuilder root, std::shared_ptr<Clock> clock)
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
  mountAsRoot(&context_);
}

ViewHost::~ViewHost() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(router_.get());
  scheduler_->removePersistentFrameCallback(hoverCallback_);
  unmountTree();
  // Children go before the scheduler and router they point at.
  for (View* child : childViews()) delete child;
}

void ViewHost::setRoot(ViewBuilder root) {
  root_ = std::move(root);
  markNeedsBuild();
}

void ViewHost::build(Build& b) { b.add(root_); }

}  // namespace kavo::ui
