#pragma once

#include <nlohmann/json_fwd.hpp>

#include "fractional/fractional_index.hpp"

namespace kavo::fractional {

// {"numerator": n, "denominator": d}
nlohmann::json toJson(const FractionalIndex& index);
// Throws std::invalid_argument unless both fields are integers.
FractionalIndex fractionalIndexFromJson(const nlohmann::json& json);

}  // namespace kavo::fractional
