#pragma once

#include "kavo_core/base/document_hooks.hpp"

namespace kavo::model {

// The objects of a code file are no components: they resolve their links in
// onAddedDirty, once every object of a batch is held, and an object whose
// link does not resolve fails validate and is removed (a run or point that
// came from elsewhere than an edit here waits for its line instead).
class CodeObject : public DocumentHooks {};

}  // namespace kavo::model
