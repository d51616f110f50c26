#include "core/websocket/completion.hpp"

#include <QTimer>

namespace kavo::core::completion_detail {

void postToEventLoop(std::coroutine_handle<> handle) {
    QTimer::singleShot(0, [handle] { handle.resume(); });
}

}  // namespace kavo::core::completion_detail
