// What the fake script machine hands back from kavoLuaConsole.
#pragma once

#include <cstdint>
#include <vector>

#include "fake_symbol_source.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native::testing {

// Cleared by every new FakeSymbolSource.
std::vector<uint8_t>& fakeConsoleBytes();

}  // namespace kavo::native::testing
