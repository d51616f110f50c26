// Change sets come from the server, the disk and the local caches: any bytes
// must decode to a change set or a typed error, and a decoded one must survive
// a round trip.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/change_set/change_set.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace {
bool sameChangeSets(const kavo::core::ChangeSet& a, const kavo::core::ChangeSet& b) {
    if (a.id() != b.id() || a.objects().size() != b.objects().size()) return false;
    for (size_t i = 0; i < a.objects().size(); i++) {
        const auto& x = a.objects()[i];
        const auto& y = b.objects()[i];
        if (!(x.objectId == y.objectId) || x.changes.size() != y.changes.size()) return false;
        for (size_t j = 0; j < x.changes.size(); j++) {
            if (x.changes[j].key != y.changes[j].key || x.changes[j].value != y.changes[j].value)
                return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    kavo::native::BinaryReader reader(bytes);
    // A stream of change sets, as in the sync message and the persisted record.
    while (!reader.isEOF()) {
        std::shared_ptr<kavo::core::ChangeSet> changeSet;
        try {
            changeSet = kavo::core::ChangeSet::deserialize(reader);
        } catch (const std::runtime_error&) {
            return 0;
        }
        kavo::native::BinaryWriter writer(64);
        try {
            changeSet->serialize(writer);
        } catch (const kavo::native::RangeError&) {
            continue;  // numbers beyond what the writer encodes
        }
        auto encoded = writer.toBytes();
        kavo::native::BinaryReader again(encoded);
        if (!sameChangeSets(*changeSet, *kavo::core::ChangeSet::deserialize(again)) ||
            !again.isEOF())
            std::abort();
    }
    return 0;
}
