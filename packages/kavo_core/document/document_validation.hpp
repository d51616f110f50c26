#pragma once

namespace kavo::model {

class KavoFile;

// Brings a loaded document into a consistent state before it is edited:
// exactly one backboard, an active artboard, and no pending changes that an
// undo could reach back past. Run after a snapshot import and when the
// collaboration connection comes up. Never fails.
void validateDocument(KavoFile& file);

}  // namespace kavo::model
