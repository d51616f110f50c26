#include "kavo_core/document/coop_importer.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <unordered_set>

#include "core/change_set/change_set.hpp"
#include "core/snapshot/coop_file.hpp"
#include "kavo_core/document/document_validation.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& coopImporterLog() { return utilities::Logger::get("Coop Importer"); }

// New objects made after the import must never reuse an imported id.
void advancePastImportedIds(KavoFile& file, const core::CoopFile& snapshot) {
    core::Id next = file.peekNextObjectId();
    for (const auto& [id, object] : snapshot.objects) {
        if (id.client() == next.client() && id.object() >= next.object()) {
            next = core::Id(next.client(), id.object() + 1);
        }
    }
    file.setNextObjectId(next);
}

std::string scrubbedTypeNames(const KavoFile& file,
                              const std::unordered_map<core::Id, core::TypeKey>& before) {
    std::set<core::TypeKey> keys;
    for (const auto& [id, typeKey] : before) {
        if (!file.has(id)) keys.insert(typeKey);
    }
    std::string names;
    for (core::TypeKey key : keys) {
        if (!names.empty()) names += ",";
        names += KavoCoreContext::objectName(key);
    }
    return names;
}

}  // namespace

bool CoopImporter::import(std::span<const uint8_t> bytes, bool record) {
    const auto& log = coopImporterLog();
    try {
        const core::CoopFile snapshot = core::CoopFile::fromBytes(bytes);
        advancePastImportedIds(file_, snapshot);
        auto changeSet = snapshot.toChangeSet();
        log.info("Imported " + std::to_string(changeSet->objects().size()) + " changes.");
        file_.receiveCoopChanges(changeSet, record);
        log.info("Loaded " + std::to_string(snapshot.objects.size()) + " objects.");

        validateDocument(file_);
        log.info("Validated objects, " + std::to_string(file_.objects().size()) +
                 " objects remain.");

        const bool logging = utilities::Logger::isLoggable(utilities::Level::INFO);
        std::unordered_map<core::Id, core::TypeKey> before;
        if (logging) {
            before.reserve(file_.objects().size());
            for (const auto& [id, object] : file_.objects()) before.emplace(id, object->coreType());
        }
        file_.scrub();
        if (logging) {
            log.info("Scrubbed objects, " + std::to_string(file_.objects().size()) +
                     " objects remain. " + scrubbedTypeNames(file_, before) + " were scrubbed.");
        }
        file_.reinitializeNextObjectId();
        return true;
    } catch (const std::exception& error) {
        // Decoding, or applying what decoded, failed: the receiving side has
        // already put its switches back. What did arrive is settled here, so
        // that it does not join the user's next undo step.
        log.severe("Failed to deserialize coop file.", error);
        settlePendingChanges(file_);
        return false;
    }
}

std::vector<uint8_t> CoopExporter::exportBytes() const {
    const core::CoopFile snapshot = core::CoopFile::fromCore(file_, file_.fileId());
    const auto capacity = std::max<int64_t>(1, 256 * static_cast<int64_t>(snapshot.objects.size()));
    native::BinaryWriter writer(capacity);
    snapshot.serialize(writer);
    return writer.toBytes();
}

}  // namespace kavo::model
