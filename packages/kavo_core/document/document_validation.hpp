#pragma once

namespace kavo::model {

class KavoFile;

// Brings a loaded document into a consistent state before it is edited:
// exactly one backboard, an active artboard, and no pending changes that an
// undo could reach back past. Run after a snapshot import and when the
// collaboration connection comes up. Never fails.
void validateDocument(KavoFile& file);

// Captures what is pending so that no undo step reaches back past this point:
// collaborative changes are journaled and sent and the journal is dropped;
// anything else is captured without an undo step.
void settlePendingChanges(KavoFile& file);

}  // namespace kavo::model
