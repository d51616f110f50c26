#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/store/core_value.hpp"
#include "core/store/id.hpp"

namespace kavo::native {
class BinaryWriter;
}

namespace kavo::core {

class Core;

// An operation the object does not support (or a file this build cannot play).
class UnsupportedOperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns editor ids into runtime indices while a runtime file is written.
// Owned by the exporter; UI thread only.
class RuntimeIdConverter {
public:
    virtual ~RuntimeIdConverter() = default;
    // The runtime index of the object as seen from the property; -1 when none.
    virtual int64_t from(const Id& id, PropertyKey forPropertyKey = 0) = 0;
    virtual int64_t fromString(const std::string& text) = 0;
    virtual int64_t fromLibraryString(const std::string& text) = 0;
    virtual void add(const Id& from, int64_t to, PropertyKey forPropertyKey = 0) = 0;

    // The shared converter for objects that hold no ids to convert; any lookup
    // throws UnsupportedOperationError.
    static RuntimeIdConverter& none();
};

// Called around each object written to a runtime file.
class RuntimeObjectHooks {
public:
    virtual ~RuntimeObjectHooks() = default;
    virtual void onWriteStart(native::BinaryWriter& writer, PropertyToField& propertyToField,
                              RuntimeIdConverter& idConverter, const Core& object) = 0;
    virtual void onWriteEnd(native::BinaryWriter& writer, PropertyToField& propertyToField,
                            RuntimeIdConverter& idConverter, const Core& object) = 0;
};

}  // namespace kavo::core
