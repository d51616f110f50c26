#include "kavo_native/render/kavo_native.hpp"

#include <stdexcept>

#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"

namespace kavo::native {

KavoNative::KavoNative(NativeRuntime& runtime, KavoNativeChannel& channel,
                       utilities::TimerSource& timers)
    : runtime_(runtime), channel_(channel), timers_(timers) {}

KavoNative::~KavoNative() = default;

KavoNative& KavoNative::process(KavoNativeChannel& channel, utilities::TimerSource& timers) {
    static KavoNative native(NativeRuntime::instance(), channel, timers);
    return native;
}

KavoNativeFFI& KavoNative::instance() const {
    if (!instance_ || !available_)
        throw std::logic_error("KavoNative.instance has not been initialized");
    return *instance_;
}

void KavoNative::init(std::function<void(bool)> done) {
    if (outcome_) {
        if (done) done(*outcome_);
        return;
    }
    if (done) waiting_.push_back(std::move(done));
    if (started_) return;
    started_ = true;
    instance_ = std::make_unique<KavoNativeFFI>(runtime_, channel_, timers_);
    auto finish = [this](bool outcome) {
        outcome_ = outcome;
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& w : waiting) w(outcome);
    };
    instance_->initialize(
        [this, finish] {
            available_ = true;
            if (onReady) onReady();
            finish(true);
        },
        [this, finish](std::exception_ptr) {
            // A failed start leaves the runtime unavailable rather than waiting for ever.
            available_ = false;
            finish(false);
        });
}

}  // namespace kavo::native
