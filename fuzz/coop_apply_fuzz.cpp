// Change sets received from collaborators, applied to a document that holds
// one object of every creatable type: any bytes apply, or fail with a typed
// error, and either way the store's switches are left as they were.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace {

using kavo::core::Id;

// Ids of even clients name the document's own objects, so that every key
// meets every class; odd ones stay as they came (creations, unknown ids).
Id onto(const Id& id, const std::vector<Id>& own) {
    if (id.client() % 2 != 0 || own.empty()) return id;
    return own[static_cast<size_t>(id.object()) % own.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::model::KavoCoreContext context;
    std::vector<Id> own;
    for (const auto& type : kavo::model::typeDefinitions()) {
        if (type.isAbstract || type.isMixin) continue;
        auto object = context.makeCoreInstance(type.key);
        if (!object) continue;
        own.push_back(context.addObject(object)->id());
    }
    kavo::native::BinaryReader reader(std::span<const uint8_t>(data, size));
    while (!reader.isEOF()) {
        std::shared_ptr<kavo::core::ChangeSet> changeSet;
        try {
            changeSet = kavo::core::ChangeSet::deserialize(reader);
        } catch (const std::runtime_error&) {
            break;
        }
        std::vector<kavo::core::ObjectChanges> objects = changeSet->objects();
        for (auto& object : objects) object.objectId = onto(object.objectId, own);
        try {
            context.receiveCoopChanges(
                std::make_shared<kavo::core::ChangeSet>(changeSet->id(), std::move(objects)));
        } catch (const std::runtime_error&) {
        } catch (const std::invalid_argument&) {
        } catch (const std::length_error&) {
        }
        if (context.isBatching() || !context.isRecording() || context.isApplyingJournalEntry())
            std::abort();
    }
    return 0;
}
