#include "kavo_native/ffi/debug_print.hpp"

#include <iostream>

namespace kavo::native {

namespace {

std::function<void(std::string_view)>& sink() {
    static std::function<void(std::string_view)> s;
    return s;
}

}  // namespace

void debugPrint(std::string_view message) {
    if (sink()) {
        sink()(message);
    } else {
        std::cerr << message << '\n';
    }
}

void setDebugPrintSink(std::function<void(std::string_view)> s) {
    sink() = std::move(s);
}

}  // namespace kavo::native
