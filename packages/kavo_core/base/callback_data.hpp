#pragma once

#include "core/store/callback_data.hpp"

namespace kavo::model {

// The record lives in core, where reads of callback keys hand out callables
// that take it.
using CallbackReporter = core::CallbackReporter;
using CallbackData = core::CallbackData;

}  // namespace kavo::model
