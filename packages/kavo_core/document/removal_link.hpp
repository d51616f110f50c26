#pragma once

#include <memory>

#include "core/store/core.hpp"

namespace kavo::model {

// Removes its owner from the document when the object it refers to is
// removed: a guide of a guide component, an instance of one. Nothing is
// removed while the document replays changes (undo, redo, received changes):
// those carry the owner's removal themselves. Moved with the reference;
// dropped when the owner goes. UI thread only.
class RemovalLink {
public:
    RemovalLink() = default;
    RemovalLink(const RemovalLink&) = delete;
    RemovalLink& operator=(const RemovalLink&) = delete;
    ~RemovalLink() { release(); }

    // Follows the object with `id` in the owner's document, when there is one.
    void follow(core::Core& owner, const core::Id& id);
    void release();
    // The followed object while its document holds it.
    core::Core* target() const;

private:
    std::weak_ptr<core::Core> target_;
    core::RemovedCallbackRef callback_;
};

}  // namespace kavo::model
