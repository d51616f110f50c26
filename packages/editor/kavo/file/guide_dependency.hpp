#pragma once

#include "core/store/core_value.hpp"

namespace kavo::core {
class Core;
class CoreContext;
}  // namespace kavo::core

namespace kavo::model {
class Component;
}

namespace kavo::editor {

// Guides are not exported, so an exported reference to one dangles at
// runtime: which references count, and whose they are.
class GuideDependency {
public:
    // The component an object is exported with: a component itself, or the
    // component a keyframe animates; none when a link does not resolve.
    static model::Component* exportOwner(const core::Core& object);
    // Whether the reference in `propertyKey` is written to the runtime file.
    // `context` defaults to the object's document.
    static bool isExportableReferenceType(const core::Core& object, core::PropertyKey propertyKey,
                                          const core::CoreContext* context = nullptr);
    // Whether the reference may be left dangling when its target becomes a
    // guide: it is exported and its owner is not itself a guide.
    static bool referrerCanDangle(const core::Core& object, core::PropertyKey propertyKey);
};

}  // namespace kavo::editor
