#include "kavo_widgets/framework/clock.hpp"

#include <QCoreApplication>
#include <QTimer>

namespace kavo::ui {

Duration SystemClock::now() const {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
}

Timer SystemClock::startTimer(Duration delay, std::function<void()> callback) {
    auto state = std::make_shared<Timer::State>();
    state->callback = std::move(callback);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    QTimer::singleShot(static_cast<int>(std::max<long long>(0, ms)), QCoreApplication::instance(),
                       [state] { Timer::fire(state); });
    return Timer(state);
}

}  // namespace kavo::ui
