#pragma once

namespace kavo::core {

// The switches one write hands down the object writers: whether every key is
// exported whatever its value (document conversion), whether the editor-only
// part is written (the editor's own runtime-encoded copies), whether the
// conditional part is written (exports that ask for it), and whether doubles
// are encoded as singles. A scope is a value passed to the writers, never
// process-wide state: a nested scope adds to its outer one, and leaving it,
// normally or by an exception, leaves the outer one as it was.
class ExportScope {
public:
    struct Switches {
        bool exportAll = false;
        bool editorCopy = false;
        bool conditionalExport = false;
        bool singleDoubles = false;
    };

    // Nothing raised: runtime keys whose values differ from their defaults.
    ExportScope() = default;
    explicit ExportScope(Switches switches) : switches_(switches) {}
    // The outer scope's switches with those raised here added.
    ExportScope(const ExportScope& outer, Switches raised)
        : switches_{outer.switches_.exportAll || raised.exportAll,
                    outer.switches_.editorCopy || raised.editorCopy,
                    outer.switches_.conditionalExport || raised.conditionalExport,
                    outer.switches_.singleDoubles || raised.singleDoubles} {}

    bool exportAll() const { return switches_.exportAll; }
    bool editorCopy() const { return switches_.editorCopy; }
    bool conditionalExport() const { return switches_.conditionalExport; }
    bool singleDoubles() const { return switches_.singleDoubles; }

private:
    Switches switches_;
};

}  // namespace kavo::core
