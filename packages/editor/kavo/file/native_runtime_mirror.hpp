#pragma once

#include <memory>

#include "editor/kavo/file/runtime_mirror.hpp"

namespace kavo::native {
class FFIFactory;
class NativeRuntime;
class RuntimeBindings;
}  // namespace kavo::native

namespace kavo::editor {

// The mirror made by the model's exporter and the native player; the export
// tells where each artboard's records lie, so single artboards can be spliced.
class NativeRuntimeMirror : public RuntimeMirrorBackend {
public:
    NativeRuntimeMirror(native::RuntimeBindings& bindings, native::NativeRuntime& runtime,
                        std::shared_ptr<native::FFIFactory> factory);
    QCoro::Task<std::optional<Export>> exportFile(EditorKavoFile& file) override;
    QCoro::Task<std::unique_ptr<RuntimeKavoFile>> decode(std::span<const uint8_t> bytes,
                                                         EditorKavoFile& file) override;

private:
    native::RuntimeBindings& bindings_;
    native::NativeRuntime& runtime_;
    std::shared_ptr<native::FFIFactory> factory_;
};

}  // namespace kavo::editor
