// Plain C function pointers that call a closure, for the library's
// callbacks: a fixed pool of entry points per signature, each bound to at
// most one closure at a time. UI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kavo::native {

template <class Signature>
class NativeCallable;

template <class R, class... Args>
class NativeCallable<R(Args...)> {
public:
    using Pointer = R (*)(Args...);
    static constexpr std::size_t kSlots = 64;

    // Throws std::length_error when every entry point is taken.
    explicit NativeCallable(std::function<R(Args...)> body) {
        auto& all = bodies();
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (!all[i]) {
                all[i] = std::move(body);
                slot_ = i;
                open_ = true;
                return;
            }
        }
        throw std::length_error("every native callback entry point is in use");
    }
    ~NativeCallable() { close(); }
    NativeCallable(const NativeCallable&) = delete;
    NativeCallable& operator=(const NativeCallable&) = delete;

    // Null once closed.
    Pointer pointer() const { return open_ ? entries()[slot_] : nullptr; }
    // The entry point then calls nothing and answers a default value.
    void close() {
        if (!open_) return;
        open_ = false;
        bodies()[slot_] = nullptr;
    }

private:
    static std::array<std::function<R(Args...)>, kSlots>& bodies() {
        static std::array<std::function<R(Args...)>, kSlots> all;
        return all;
    }

    // Called from the library: nothing may escape into its frames.
    template <std::size_t I>
    static R entry(Args... args) noexcept {
        try {
            // A copy: the body may close its own callable while it runs.
            auto body = bodies()[I];
            if (body) return body(args...);
        } catch (...) {
        }
        if constexpr (!std::is_void_v<R>) return R();
    }

    template <std::size_t... I>
    static constexpr std::array<Pointer, kSlots> makeEntries(std::index_sequence<I...>) {
        return {&entry<I>...};
    }
    static const std::array<Pointer, kSlots>& entries() {
        static constexpr std::array<Pointer, kSlots> all =
            makeEntries(std::make_index_sequence<kSlots>());
        return all;
    }

    std::size_t slot_ = 0;
    bool open_ = false;
};

}  // namespace kavo::native
