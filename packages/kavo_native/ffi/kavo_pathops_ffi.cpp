#include "kavo_native/ffi/kavo_pathops_ffi.hpp"

#include "kavo_native/ffi/native_library.hpp"

namespace kavo::native {

PathOpsBindings::PathOpsBindings(SymbolSource& s)
    : simplifyPath(s, "simplifyPath"),
      combinePaths(s, "combinePaths"),
      deletePathOpsResult(s, "deletePathOpsResult") {}

PathOpsBindings& PathOpsBindings::instance() {
    static PathOpsBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

bool pathOpsAvailable(PathOpsBindings& bindings) {
    return bindings.deletePathOpsResult.available();
}

namespace {

// The typed arrays are handed over as they are: the engine reads them during
// the call only.
std::optional<PathOpsResult> readPathOpsRecord(PathOpsBindings& bindings,
                                               const KavoPathOpsResult& record) {
    return readPathOpsResult(record, [&bindings](void* handle) {
        bindings.deletePathOpsResult(handle);
    });
}

}  // namespace

std::optional<PathOpsResult> simplifyRawPath(const PathOpsPathBuffers& buffers,
                                             PathFillType fillType, PathOpsBindings& bindings) {
    if (!buffers.isConsistent()) return std::nullopt;
    const auto& verbs = buffers.verbs();
    const KavoPathOpsResult record =
        bindings.simplifyPath(buffers.points().data(), verbs.data(),
                              static_cast<uint32_t>(verbs.size()), static_cast<uint32_t>(fillType));
    return readPathOpsRecord(bindings, record);
}

std::optional<PathOpsResult> combineRawPaths(PathBooleanOp op, const PathOpsPathBuffers& a,
                                             PathFillType fillTypeA, const PathOpsPathBuffers& b,
                                             PathFillType fillTypeB, PathOpsBindings& bindings) {
    if (!a.isConsistent() || !b.isConsistent()) return std::nullopt;
    const KavoPathOpsResult record = bindings.combinePaths(
        static_cast<uint32_t>(op), a.points().data(), a.verbs().data(),
        static_cast<uint32_t>(a.verbs().size()), static_cast<uint32_t>(fillTypeA),
        b.points().data(), b.verbs().data(), static_cast<uint32_t>(b.verbs().size()),
        static_cast<uint32_t>(fillTypeB));
    return readPathOpsRecord(bindings, record);
}

}  // namespace kavo::native
