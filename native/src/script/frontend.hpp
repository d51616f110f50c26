// The script front-end: Luau source in, a chunk for the machine out. Types are
// erased and the newer syntax rewritten; every statement keeps its source line.
#pragma once

#include <string>
#include <string_view>

namespace kavo::script {

struct Translation {
    bool ok = false;
    std::string chunk;
    // On failure: the line (from 1) and the reason.
    int errorLine = 0;
    std::string error;
};

// The chunk refers to the runtime helpers through a local bound on its first
// line to the global `__KAVO_RT`.
Translation translateLuau(std::string_view source);

}  // namespace kavo::script
