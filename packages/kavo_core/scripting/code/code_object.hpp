#pragma once

namespace kavo::model {

// The document's hooks for the objects of a code file, which are no
// components: they resolve their links once every object of a batch is
// held, and an object whose link does not resolve is removed.
class CodeObject {
public:
    virtual ~CodeObject() = default;
    virtual void onAddedDirty() = 0;
    virtual bool validate() const = 0;
};

}  // namespace kavo::model
