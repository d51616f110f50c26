#include "core/snapshot/coop_file.hpp"

#include "core/store/core.hpp"
#include "core/store/core_context.hpp"

namespace kavo::core {

// Apart from the byte form, so that decoding snapshots needs no object store.
CoopFile CoopFile::fromCore(const CoreContext& document, int64_t fileId) {
    CoopFile file;
    file.fileId = fileId;
    for (const auto& [id, object] : document.objects()) {
        CoopFileObject fileObject(object->coreType(), id);
        if (const auto* writable = dynamic_cast<const BackupWritable*>(object.get())) {
            writable->writeBackupProperties(fileObject);
        }
        file.addObject(std::move(fileObject));
    }
    return file;
}

}  // namespace kavo::core
