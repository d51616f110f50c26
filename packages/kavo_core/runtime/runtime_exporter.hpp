#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/store/core_value.hpp"
#include "kavo_core/runtime/mapped_id_converter.hpp"

namespace kavo::model {

class Artboard;
class KavoFile;
class LinearAnimation;
class StateMachine;

// Options of one export.
struct RuntimeExportOptions {
    // Exported first (the backboard's main artboard, else its active one, when absent).
    Artboard* mainArtboard = nullptr;
    // Exported first among its artboard's animations.
    const LinearAnimation* mainAnimation = nullptr;
    // Writes the conditional part of every class too.
    bool conditionallyExportRuntime = false;
};

// Writes a document's backboard, artboards with their objects, interpolators
// linear animations (keyed objects, keyed properties, keyframes) and state
// machines (inputs, layers, states, transitions, conditions) as one
// runtime file. What each object writes is its own class's business, so new
// model classes take part without changes here. Indices are handed out in
// the exact order the importer rebuilds its lists. One exporter per export;
// UI thread only.
class RuntimeExporter {
public:
    explicit RuntimeExporter(KavoFile& file, uint64_t fileId = 0);

    // The file's bytes; nothing when the document has no backboard.
    std::optional<core::Bytes> exportBytes(const RuntimeExportOptions& options = {});

    // The artboards in export order (their global indices).
    const std::vector<core::Id>& artboardIds() const { return artboardIds_; }
    // Per artboard in export order, where its records start and end,
    // counted from the end of the header.
    const std::vector<std::pair<std::size_t, std::size_t>>& artboardByteRanges() const {
        return artboardByteRanges_;
    }
    std::size_t headerLength() const { return headerLength_; }
    // The property keys the export wrote (its header's table of contents).
    const std::vector<core::PropertyKey>& propertyKeys() const { return propertyKeys_; }

    // The order in which an artboard's components are numbered: the artboard
    // first, then its subtree depth first, parents before children.
    static std::vector<core::Core*> artboardObjects(Artboard& artboard);
    // The artboard's linear animations in export order, the main one first.
    static std::vector<LinearAnimation*> exportedAnimations(const Artboard& artboard,
                                                            const LinearAnimation* mainAnimation);
    // The artboard's state machines in export order.
    static std::vector<StateMachine*> exportedStateMachines(const Artboard& artboard);

private:
    KavoFile& file_;
    uint64_t fileId_;
    std::vector<core::Id> artboardIds_;
    std::vector<std::pair<std::size_t, std::size_t>> artboardByteRanges_;
    std::size_t headerLength_ = 0;
    std::vector<core::PropertyKey> propertyKeys_;
};

}  // namespace kavo::model
