#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace kavo::core {
class ChangeSet;
}

namespace kavo::model {

// One stored change-set record of the fast-open cache: varuints 1 and 1, then
// the change set. Null for another header or bytes that do not decode; never
// throws.
std::shared_ptr<core::ChangeSet> decodeChangeSetRecord(std::span<const uint8_t> bytes);

}  // namespace kavo::model
