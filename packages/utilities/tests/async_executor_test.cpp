#include "utilities/async/async_executor.hpp"

#include <gtest/gtest.h>

#include <coroutine>

#include "utilities/async/drop_after_close_controller.hpp"

namespace kavo::utilities {
namespace {

// A worker whose results the test releases one by one.
struct Gate {
    struct Waiting {
        std::string input;
        std::coroutine_handle<> handle;
    };
    std::vector<Waiting> waiting;
    struct Awaiter {
        Gate& gate;
        std::string input;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            gate.waiting.push_back({input, handle});
        }
        std::string await_resume() const { return input; }
    };
    void release(const std::string& input) {
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (it->input == input) {
                auto handle = it->handle;
                waiting.erase(it);
                handle.resume();
                return;
            }
        }
        FAIL() << "nothing waits for " << input;
    }
};

QCoro::Task<std::string> gated(Gate& gate, std::string input) {
    Gate::Awaiter awaiter{gate, input};
    co_return co_await awaiter;
}

QCoro::Task<void> collect(AsyncExecutor<std::string, std::string>& executor,
                          std::vector<std::string>& out, std::string& error) {
    try {
        out = co_await executor.run();
    } catch (const std::exception& e) {
        error = e.what();
    }
}

TEST(AsyncExecutorTest, ResultsAreGroupedByRunner) {
    Gate gate;
    AsyncExecutor<std::string, std::string> executor(
        [&](std::string input) { return gated(gate, input); },
        std::vector<std::string>{"a", "b", "c", "d"}, 2);
    std::vector<std::string> results;
    std::string error;
    auto task = collect(executor, results, error);
    ASSERT_EQ(gate.waiting.size(), 2u);  // two runners started
    gate.release("b");                   // b's runner takes c
    gate.release("a");                   // a's runner takes d
    gate.release("c");
    gate.release("d");
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(results, (std::vector<std::string>{"a", "d", "b", "c"}));
    EXPECT_TRUE(executor.completed());

    std::vector<std::string> again;
    auto second = collect(executor, again, error);
    EXPECT_EQ(error, "Executor already completed.");
}

TEST(AsyncExecutorTest, StartsNoMoreRunnersThanInputs) {
    Gate gate;
    AsyncExecutor<std::string, std::string> executor(
        [&](std::string input) { return gated(gate, input); },
        std::vector<std::string>{"a", "b", "c"});
    std::vector<std::string> results;
    std::string error;
    auto task = collect(executor, results, error);
    EXPECT_EQ(gate.waiting.size(), 3u);
    gate.release("c");
    gate.release("a");
    gate.release("b");
    EXPECT_EQ(results, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AsyncExecutorTest, NoInputsGiveAnEmptyList) {
    AsyncExecutor<std::string, std::string> executor(
        [](std::string input) -> QCoro::Task<std::string> { co_return input; },
        std::vector<std::string>{});
    std::vector<std::string> results{"stale"};
    std::string error;
    auto task = collect(executor, results, error);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(error.empty());
}

TEST(AsyncExecutorTest, AWorkerFailureFailsTheRunAndLeavesItNotCompleted) {
    AsyncExecutor<std::string, std::string> executor(
        [](std::string input) -> QCoro::Task<std::string> {
            if (input == "bad") throw std::runtime_error("worker failed");
            co_return input;
        },
        std::vector<std::string>{"ok", "bad"}, 1);
    std::vector<std::string> results;
    std::string error;
    auto task = collect(executor, results, error);
    EXPECT_EQ(error, "worker failed");
    EXPECT_FALSE(executor.completed());
}

class RecordingController : public StreamController<int> {
public:
    void add(int event) override { events.push_back(event); }
    void close() override { closed = true; }
    bool isClosed() const override { return closed; }
    std::vector<int> events;
    bool closed = false;
};

TEST(DropAfterCloseControllerTest, DropsEventsAfterClose) {
    auto controller = std::make_shared<RecordingController>();
    DropAfterCloseController<int> drop(controller);
    drop.add(1);
    drop(2);
    EXPECT_FALSE(drop.isClosed());
    drop.close();
    drop.add(3);
    EXPECT_TRUE(drop.isClosed());
    EXPECT_EQ(controller->events, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace kavo::utilities
