#pragma once

#include <memory>

namespace kavo::core {
class Core;
}

namespace kavo::model {

class DataBind;

// An entry of the runtime-file importer's stack.
class ImportStackObject {
public:
    virtual ~ImportStackObject() = default;
};

// The entry the runtime-file importer keeps for the last object it read
// (data binds excepted), so that a data bind read next targets that object.
class CoreImporter : public ImportStackObject {
public:
    static constexpr int stackType = 0;

    explicit CoreImporter(std::shared_ptr<core::Core> object) : object_(std::move(object)) {}
    const std::shared_ptr<core::Core>& object() const { return object_; }
    // Points the bind at the held object.
    void bindDataBind(DataBind& dataBind) const;

private:
    std::shared_ptr<core::Core> object_;
};

}  // namespace kavo::model
