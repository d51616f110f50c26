#pragma once

namespace kavo::model {

class KavoFile;
class LayoutComponent;
class ScriptAsset;
class StateMachineLayer;

// Brings a loaded document into a consistent state before it is edited:
// exactly one backboard, an active artboard, no pending changes that an undo
// could reach back past, nesting cycles flagged and code files compacted; for
// a user who may write also layout styles, the any and exit states of state
// machine layers and shader assets repaired, each kind in one batch captured
// without an undo step. Run after a snapshot import and when the
// collaboration connection comes up. Never fails.
void validateDocument(KavoFile& file);

// Captures what is pending so that no undo step reaches back past this point:
// collaborative changes are journaled and sent and the journal is dropped;
// anything else is captured without an undo step.
void settlePendingChanges(KavoFile& file);

// Binds a layout to a style when its style id resolves to none: the first
// style among its children, else a new one. True when it bound one.
bool ensureLayoutStyle(KavoFile& file, LayoutComponent& layout);

// Adds the layer's any state and exit state where missing, above its states.
void addMissingStates(KavoFile& file, StateMachineLayer& layer);

// Swaps a script asset holding a WGSL code file for a shader asset with the
// same name, asset id, parent, order, folder and code file; marks the document
// patched. A script without a code file is left alone.
void replaceWithShaderAsset(KavoFile& file, ScriptAsset& script);

}  // namespace kavo::model
