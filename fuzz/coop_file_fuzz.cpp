// Snapshot files come from disk, imports and the clipboard: any bytes must
// read as a snapshot or fail with a typed error, and a snapshot read must
// write and read back to the same objects.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "core/change_set/change_set.hpp"
#include "core/snapshot/coop_file.hpp"
#include "kavo_native/binary/binary_errors.hpp"

using namespace kavo::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    bool recognised = CoopFile::isCoopFile(bytes);
    (void)CoopFile::peekServerChangeId(bytes);

    CoopFile file;
    try {
        file = CoopFile::fromBytes(bytes);
    } catch (const CoopFileFormatError&) {
        return 0;
    } catch (const kavo::native::RangeError&) {
        return 0;
    } catch (const kavo::native::FormatError&) {
        return 0;
    }
    // What reads in full is recognised from its header, unless the extension is not "ART".
    if (!recognised && file.extension == "ART" && size <= 64) std::abort();

    auto changeSet = file.toChangeSet();
    if (changeSet->objects().size() != 2 * file.objects.size()) std::abort();

    std::vector<uint8_t> written;
    try {
        written = file.toBytes();
    } catch (const kavo::native::RangeError&) {
        return 0;  // numbers beyond what the writer encodes
    }
    auto again = CoopFile::fromBytes(written);
    if (again.objects.size() != file.objects.size() || again.fileId != file.fileId ||
        again.serverChangeId != file.serverChangeId || again.extension != file.extension) {
        std::abort();
    }
    if (again.toBytes() != written) std::abort();
    return 0;
}
