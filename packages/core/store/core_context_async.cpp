#include <coroutine>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/store/core_context.hpp"

namespace kavo::core {

namespace {
// Resumes the awaiting coroutine when the outermost batch completes.
struct BatchDone {
    bool done = false;
    std::coroutine_handle<> waiting;
};

struct BatchDoneAwaiter {
    std::shared_ptr<BatchDone> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
    void await_resume() const noexcept {}
};
std::shared_ptr<BatchDone> runBatch(CoreContext& context, std::function<void()> function) {
    auto state = std::make_shared<BatchDone>();
    context.batchSync(std::move(function), [state] {
        state->done = true;
        if (auto waiting = std::exchange(state->waiting, nullptr)) waiting.resume();
    });
    return state;
}
}  // namespace

QCoro::Task<void> CoreContext::batch(std::function<void()> function) {
    // A named awaiter: GCC 12 destroys temporaries of a co_await expression twice.
    BatchDoneAwaiter awaiter{runBatch(*this, std::move(function))};
    co_await awaiter;
}

QCoro::Task<void> CoreContext::batchAndCapture(std::function<void()> function) {
    co_await batch(std::move(function));
    captureJournalEntry();
}

}  // namespace kavo::core
