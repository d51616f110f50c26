#pragma once

namespace kavo::model {

class KavoFile;

// What compaction needs of a collaborative code file. The code file class
// implements it; files that do not are never compacted.
class CompactableCodeFile {
public:
    virtual ~CompactableCodeFile() = default;
    // No other collaborator has the file open in a code editor.
    virtual bool canCompact() const = 0;
    // Not const: reading the lines sorts them on demand.
    virtual bool needsCompaction() = 0;
    // Compacts the runs of every line, in line order.
    virtual void compactLines() = 0;
};

// Compacts the code files that need it and that nobody else is editing,
// unless they carry undo history of their own (their journal's id is the
// file's id). One batch, captured without an undo step. Only with code runs
// on and for a user who may write.
void compactCodeFiles(KavoFile& file);

}  // namespace kavo::model
