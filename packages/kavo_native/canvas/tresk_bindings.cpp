#include "kavo_native/canvas/tresk_bindings.hpp"

#include "kavo_native/ffi/native_library.hpp"

namespace kavo::native {

TreskBindings::TreskBindings(SymbolSource& s)
    : makeTreskFactory(s, "makeTreskFactory"),
      deleteTreskFactory(s, "deleteTreskFactory"),
      initFactoryCallbacks(s, "initFactoryCallbacks"),
      processScheduledDeletions(s, "processScheduledDeletions"),
      makeTreskRenderImage(s, "makeTreskRenderImage"),
      treskRenderImageId(s, "treskRenderImageId"),
      renderImageSetSize(s, "renderImageSetSize"),
      makeTreskRenderer(s, "makeTreskRenderer"),
      deleteTreskRenderer(s, "deleteTreskRenderer") {}

TreskBindings& TreskBindings::instance() {
    static TreskBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

}  // namespace kavo::native
