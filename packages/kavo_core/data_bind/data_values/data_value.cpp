#include "kavo_core/data_bind/data_values/data_value.hpp"

#include <algorithm>
#include <cmath>

namespace kavo::model {

namespace {

// Only a value of the same kind compares or takes a copy.
template <class Kind>
bool equalsSameKind(const Kind& self, const DataValue& other) {
    const auto* same = dynamic_cast<const Kind*>(&other);
    return same != nullptr && same->value == self.value;
}

template <class Kind>
void copyToSameKind(const Kind& self, DataValue& target) {
    if (auto* same = dynamic_cast<Kind*>(&target)) same->value = self.value;
}

}  // namespace

bool DataValueNumber::compare(const DataValue& other) const { return equalsSameKind(*this, other); }

void DataValueNumber::copyValue(DataValue& target) const { copyToSameKind(*this, target); }

void DataValueNumber::interpolate(const DataValue& to, DataValue& into, double t) const {
    const auto* end = dynamic_cast<const DataValueNumber*>(&to);
    auto* out = dynamic_cast<DataValueNumber*>(&into);
    if (end == nullptr || out == nullptr) return;
    out->value = end->value * t + value * (1 - t);
}

bool DataValueColor::compare(const DataValue& other) const { return equalsSameKind(*this, other); }

void DataValueColor::copyValue(DataValue& target) const { copyToSameKind(*this, target); }

void DataValueColor::interpolate(const DataValue& to, DataValue& into, double t) const {
    const auto* end = dynamic_cast<const DataValueColor*>(&to);
    auto* out = dynamic_cast<DataValueColor*>(&into);
    if (end == nullptr || out == nullptr) return;
    uint32_t mixed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const double from = ((value >> shift) & 0xFFu) / 255.0;
        const double goal = ((end->value >> shift) & 0xFFu) / 255.0;
        const double channel = std::clamp(from * (1 - t) + goal * t, 0.0, 1.0);
        const auto byte = static_cast<uint32_t>(std::clamp(std::lround(channel * 255), 0L, 255L));
        mixed |= byte << shift;
    }
    out->value = mixed;
}

}  // namespace kavo::model
