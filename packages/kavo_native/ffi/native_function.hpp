#pragma once

#include "kavo_native/ffi/symbol_source.hpp"

namespace kavo::native {

template <typename Signature>
class NativeFunction;

// A native function looked up by name on first use and kept. A failed lookup
// throws NativeSymbolError and is tried again on the next call.
template <typename R, typename... Args>
class NativeFunction<R(Args...)> {
public:
    using Pointer = R (*)(Args...);

    NativeFunction(SymbolSource& source, const char* name) : source_(&source), name_(name) {}

    R operator()(Args... args) const { return resolve()(args...); }

    Pointer resolve() const {
        if (fn_ == nullptr) {
            fn_ = reinterpret_cast<Pointer>(source_->lookup(name_));
            if (fn_ == nullptr) throw NativeSymbolError(name_);
        }
        return fn_;
    }

    const char* name() const { return name_; }

private:
    SymbolSource* source_;
    const char* name_;
    mutable Pointer fn_ = nullptr;
};

// A native function the library may lack: probed once, and when absent
// remembered as absent for the life of the entry.
template <typename Signature>
class OptionalNativeFunction;

template <typename R, typename... Args>
class OptionalNativeFunction<R(Args...)> {
public:
    using Pointer = R (*)(Args...);

    OptionalNativeFunction(SymbolSource& source, const char* name)
        : source_(&source), name_(name) {}

    bool available() const {
        if (!probed_) {
            fn_ = reinterpret_cast<Pointer>(source_->lookup(name_));
            probed_ = true;
        }
        return fn_ != nullptr;
    }

    // Callers check available() first; calling an absent function throws.
    R operator()(Args... args) const {
        if (!available()) throw NativeSymbolError(name_);
        return fn_(args...);
    }

    const char* name() const { return name_; }

private:
    SymbolSource* source_;
    const char* name_;
    mutable Pointer fn_ = nullptr;
    mutable bool probed_ = false;
};

// Runs a release from a destructor: a library that lost its delete function
// must not take the process down with it.
template <typename Release>
void releaseFromDestructor(Release&& release) noexcept {
    try {
        release();
    } catch (...) {
    }
}

}  // namespace kavo::native
