#include "editor/kavo/file/native_runtime_mirror.hpp"

#include "editor/kavo/file/editor_kavo_file.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_native/runtime/ffi_kavo_file.hpp"

namespace kavo::editor {

namespace {

// The native file behind the mirror.
class NativeRuntimeKavoFile : public RuntimeKavoFile {
public:
    explicit NativeRuntimeKavoFile(std::unique_ptr<native::FFIKavoFile> file)
        : file_(std::move(file)) {}
    bool replaceArtboard(uint64_t index, std::span<const uint8_t> bytes) override {
        return file_->replaceArtboard(index, bytes);
    }
    void advanceFrameId() override { file_->advanceFrameId(); }
    void dispose() override { file_->dispose(); }
    std::string toString() const override {
        return "RuntimeKavoFile(" + file_->toString() + ")";
    }

private:
    std::unique_ptr<native::FFIKavoFile> file_;
};

}  // namespace

NativeRuntimeMirror::NativeRuntimeMirror(native::RuntimeBindings& bindings,
                                         native::NativeRuntime& runtime,
                                         std::shared_ptr<native::FFIFactory> factory)
    : bindings_(bindings), runtime_(runtime), factory_(std::move(factory)) {}

QCoro::Task<std::optional<RuntimeMirrorBackend::Export>> NativeRuntimeMirror::exportFile(
    EditorKavoFile& file) {
    model::RuntimeExporter exporter(file, static_cast<uint64_t>(file.fileId()));
    model::RuntimeExportOptions options;
    options.conditionallyExportRuntime = true;
    auto bytes = exporter.exportBytes(options);
    if (!bytes) co_return std::nullopt;
    auto context = std::make_shared<RuntimeMappingContext>();
    context->artboardIds = exporter.artboardIds();
    context->headerLength = exporter.headerLength();
    const auto& ranges = exporter.artboardByteRanges();
    for (std::size_t i = 0; i < ranges.size(); ++i)
        context->artboardByteRanges[static_cast<int64_t>(i)] = ranges[i];
    // The export writes no assets, view models or manifest yet: their
    // orders are empty on both sides.
    ExportIndexSignature signature;
    signature.artboards = exporter.artboardIds();
    signature.propertyKeys.insert(exporter.propertyKeys().begin(), exporter.propertyKeys().end());
    context->signature = std::move(signature);
    co_return Export{std::move(*bytes), std::move(context)};
}

QCoro::Task<std::unique_ptr<RuntimeKavoFile>> NativeRuntimeMirror::decode(
    std::span<const uint8_t> bytes, EditorKavoFile&) {
    auto decoded = native::FFIKavoFile::decode(bindings_, runtime_, bytes, factory_);
    if (!decoded) co_return std::unique_ptr<RuntimeKavoFile>{};
    co_return std::make_unique<NativeRuntimeKavoFile>(std::move(decoded));
}

}  // namespace kavo::editor
