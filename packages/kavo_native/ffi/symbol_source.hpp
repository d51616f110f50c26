#pragma once

#include <stdexcept>
#include <string>

namespace kavo::native {

// Where native functions are found by name: our library's handle, or a
// recording fake in tests.
class SymbolSource {
public:
    virtual ~SymbolSource() = default;
    // The symbol's address, null when the source does not provide it.
    virtual void* lookup(const char* name) = 0;
};

// A required native function the library does not provide.
class NativeSymbolError : public std::runtime_error {
public:
    explicit NativeSymbolError(const std::string& symbol)
        : std::runtime_error("kavo_native: missing native symbol " + symbol), symbol_(symbol) {}
    const std::string& symbol() const { return symbol_; }

private:
    std::string symbol_;
};

}  // namespace kavo::native
