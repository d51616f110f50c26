#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/store/core_value.hpp"
#include "kavo_core/runtime/runtime_header.hpp"

namespace kavo::core {
class Core;
class CoreContext;
}  // namespace kavo::core

namespace kavo::model {

// A runtime file that could not be read: what went wrong and where (byte
// offset, record number and type key). Nothing of it is left in the document.
class RuntimeImportError : public std::runtime_error {
public:
    RuntimeImportError(const std::string& message, std::size_t byteOffset, std::size_t record)
        : std::runtime_error(message), byteOffset(byteOffset), record(record) {}
    std::size_t byteOffset;
    std::size_t record;
};

// Reads runtime files into a document context: every object read is added
// in one batch, its owner (artboard, animation, keyed object, keyed
// property) taken from the objects read before it and every index turned
// back into an id. A failure anywhere removes every object the import had
// added and throws RuntimeImportError; headers that are not ours throw the
// header exceptions before anything is read. UI thread only.
class RuntimeImporter {
public:
    explicit RuntimeImporter(core::CoreContext& context);
    virtual ~RuntimeImporter() = default;

    // The importer for the stream's major version (7, 6, else one that
    // imports nothing and answers false); throws the header exceptions for a
    // wrong fingerprint or a version above 7.
    static std::unique_ptr<RuntimeImporter> makeRightVersion(core::CoreContext& context,
                                                             std::span<const uint8_t> bytes);

    // True once the stream was read and resolved.
    virtual bool import(std::span<const uint8_t> bytes) = 0;

    // Objects this import added, in stream order.
    const std::vector<std::shared_ptr<core::Core>>& importedObjects() const {
        return importedObjects_;
    }

protected:
    // Runs the read in one batch; on failure removes what it added and
    // rethrows as RuntimeImportError (header exceptions pass unchanged).
    template <class F>
    void guarded(native::BinaryReader& reader, F&& read);
    void add(const std::shared_ptr<core::Core>& object);
    void rollBack();

    core::CoreContext& context_;
    std::vector<std::shared_ptr<core::Core>> importedObjects_;
    std::size_t record_ = 0;
    int recordType_ = -1;
};

// True while a version-7 import runs (nested ones counted), however it ends.
bool isRuntimeImporting();

// The current format: records back to back, ownership by order.
class RuntimeImporterV7 final : public RuntimeImporter {
public:
    struct Options {
        // Read and stacked, but not added (e.g. the backboard when importing
        // into a document that has one).
        std::unordered_set<int> skipTypes;
        // The stream has no header or table of contents.
        bool skipHeader = false;
    };
    explicit RuntimeImporterV7(core::CoreContext& context)
        : RuntimeImporterV7(context, Options{}) {}
    RuntimeImporterV7(core::CoreContext& context, Options options);
    bool import(std::span<const uint8_t> bytes) override;
    // Where each artboard record begins, in stream order: an artboard's
    // records run up to the next artboard's or the end.
    const std::vector<std::size_t>& artboardRecordStarts() const { return artboardRecordStarts_; }

private:
    Options options_;
    std::vector<std::size_t> artboardRecordStarts_;
};

// The older format: a backboard, then per artboard counted lists of
// objects and animations. Every count is bounded by the bytes left.
class RuntimeImporterV6 final : public RuntimeImporter {
public:
    using RuntimeImporter::RuntimeImporter;
    bool import(std::span<const uint8_t> bytes) override;
};

}  // namespace kavo::model
