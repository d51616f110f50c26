#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

namespace kavo::utilities {

// Runs an asynchronous worker over a list of inputs with at most
// `concurrency` runners. Results come grouped by runner, in runner-start
// order (not input order). Runs once. UI thread's event loop only.
template <class I, class O>
class AsyncExecutor {
public:
    using Worker = std::function<QCoro::Task<O>(I)>;

    template <class Inputs>
    AsyncExecutor(Worker worker, const Inputs& inputs, int64_t concurrency = 10)
        : state_(std::make_shared<State>()), concurrency_(concurrency) {
        state_->worker = std::move(worker);
        for (const auto& input : inputs) state_->queue.push_back(input);
    }

    bool completed() const { return completed_; }

    QCoro::Task<std::vector<O>> run() {
        if (completed_) throw std::logic_error("Executor already completed.");
        // Each runner takes its first input before any worker runs, so that
        // min(concurrency, inputs) runners start even when workers finish at once.
        std::vector<I> firsts;
        while (!state_->queue.empty() && static_cast<int64_t>(firsts.size()) < concurrency_) {
            firsts.push_back(std::move(state_->queue.front()));
            state_->queue.pop_front();
        }
        std::vector<QCoro::Task<std::vector<O>>> runners;
        runners.reserve(firsts.size());
        for (auto& first : firsts) runners.push_back(runner(state_, std::move(first)));
        std::vector<O> results;
        for (auto& task : runners) {
            auto part = co_await task;
            for (auto& result : part) results.push_back(std::move(result));
        }
        completed_ = true;
        co_return results;
    }

private:
    struct State {
        std::deque<I> queue;
        Worker worker;
    };

    static QCoro::Task<std::vector<O>> runner(std::shared_ptr<State> state, I first) {
        std::vector<O> results;
        results.push_back(co_await state->worker(std::move(first)));
        while (!state->queue.empty()) {
            I input = std::move(state->queue.front());
            state->queue.pop_front();
            results.push_back(co_await state->worker(std::move(input)));
        }
        co_return results;
    }

    std::shared_ptr<State> state_;
    int64_t concurrency_;
    bool completed_ = false;
};

}  // namespace kavo::utilities
