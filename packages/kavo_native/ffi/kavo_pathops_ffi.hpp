#pragma once

#include <cstdint>
#include <optional>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/path_ops_types.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native {

// Boolean operations, with the engine's codes.
enum class PathBooleanOp : uint32_t {
    difference = KAVO_PATH_OP_DIFFERENCE,
    intersect = KAVO_PATH_OP_INTERSECT,
    join = KAVO_PATH_OP_JOIN,
};

// The path-operations entry points of the native library.
struct PathOpsBindings {
    explicit PathOpsBindings(SymbolSource& source);
    static PathOpsBindings& instance();

    NativeFunction<KavoPathOpsResult(const float*, const uint8_t*, uint32_t, uint32_t)>
        simplifyPath;
    NativeFunction<KavoPathOpsResult(uint32_t, const float*, const uint8_t*, uint32_t, uint32_t,
                                     const float*, const uint8_t*, uint32_t, uint32_t)>
        combinePaths;
    // Also the availability probe.
    OptionalNativeFunction<void(void*)> deletePathOpsResult;
};

// True when the library has the path operations; callers test it first.
bool pathOpsAvailable(PathOpsBindings& bindings = PathOpsBindings::instance());

// None for inconsistent buffers (no native call), a failed operation or an
// unreadable result.
std::optional<PathOpsResult> simplifyRawPath(const PathOpsPathBuffers& buffers,
                                             PathFillType fillType,
                                             PathOpsBindings& bindings = PathOpsBindings::instance());
std::optional<PathOpsResult> combineRawPaths(PathBooleanOp op, const PathOpsPathBuffers& a,
                                             PathFillType fillTypeA, const PathOpsPathBuffers& b,
                                             PathFillType fillTypeB,
                                             PathOpsBindings& bindings = PathOpsBindings::instance());

}  // namespace kavo::native
