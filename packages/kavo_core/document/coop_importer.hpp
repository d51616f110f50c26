#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavo::model {

class KavoFile;

// Loads a collaboration snapshot (backups, library assets, imports,
// previews) into a document: the objects arrive as collaboration changes,
// then the document is validated and scrubbed. UI thread only.
class CoopImporter {
public:
    explicit CoopImporter(KavoFile& file) : file_(file) {}

    // record false (library decoding) keeps the arrival out of the pending
    // changes. False when the bytes cannot be read or applied; the document
    // then holds what had arrived so far, and later edits record as usual.
    bool import(std::span<const uint8_t> bytes, bool record = true);

private:
    KavoFile& file_;
};

// Writes a document as snapshot bytes (no embedded asset contents).
class CoopExporter {
public:
    explicit CoopExporter(const KavoFile& file) : file_(file) {}

    std::vector<uint8_t> exportBytes() const;

private:
    const KavoFile& file_;
};

}  // namespace kavo::model
