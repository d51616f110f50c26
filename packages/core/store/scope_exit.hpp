#pragma once

#include <utility>

namespace kavo::core {

// Runs a function when the scope ends, also when it ends by an exception.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F function) : function_(std::move(function)) {}
    ~ScopeExit() { function_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F function_;
};

}  // namespace kavo::core
