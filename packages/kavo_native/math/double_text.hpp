#pragma once

#include <string>

namespace kavo::native {

// Shortest text that reads back as the same double: "1.0", "0.1", "1e-7",
// "1e+21", "NaN", "Infinity". Geometry's toString uses it.
std::string doubleToText(double value);

}  // namespace kavo::native
