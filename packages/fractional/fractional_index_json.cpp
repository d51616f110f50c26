#include "fractional/fractional_index_json.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kavo::fractional {

nlohmann::json toJson(const FractionalIndex& index) {
    return {{"numerator", index.numerator()}, {"denominator", index.denominator()}};
}

FractionalIndex fractionalIndexFromJson(const nlohmann::json& json) {
    auto integerField = [&](const char* name) -> int64_t {
        if (!json.is_object() || !json.contains(name) || !json[name].is_number_integer()) {
            throw std::invalid_argument(std::string("FractionalIndex: \"") + name +
                                        "\" must be an integer");
        }
        return json[name].get<int64_t>();
    };
    return FractionalIndex(integerField("numerator"), integerField("denominator"));
}

}  // namespace kavo::fractional
