// The script front-end over arbitrary text: it answers a chunk or a syntax
// error with a line inside the text, never crashes or runs away.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/frontend.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const auto t = kavo::script::translateLuau(source);
    if (!t.ok) {
        std::size_t lines = 1;
        for (char c : source) lines += c == '\n';
        if (t.errorLine < 1 || static_cast<std::size_t>(t.errorLine) > lines || t.error.empty()) {
            std::abort();
        }
    }
    return 0;
}
