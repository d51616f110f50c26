#include "kavo_core/document/document_validation.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/code_file_compaction.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/document/nested_artboard_cycles.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_units.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "kavo_core/generated/script_asset.hpp"
#include "kavo_core/generated/shader_asset.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"

namespace kavo::model {

namespace {

// A backboard made for a file without one is of the current core version.
constexpr int64_t validatedCoreVersion = 8;

void settleBackboards(KavoFile& file) {
    Backboard* adopted = file.hasBackboard() ? &file.backboard() : nullptr;
    if (adopted == nullptr) {
        file.batchSync([&] {
            auto backboard = std::make_shared<Backboard>();
            backboard->setCoreVersion(validatedCoreVersion);
            file.addObject(backboard);
        });
        return;
    }
    std::vector<std::shared_ptr<Backboard>> others;
    for (const auto& backboard : file.objectsOfType<Backboard>()) {
        if (backboard.get() != adopted) others.push_back(backboard);
    }
    if (others.empty()) return;
    file.batchSync([&] {
        for (const auto& other : others) file.removeObject(*other);
    });
}

void settleActiveArtboard(KavoFile& file) {
    Backboard* backboard = file.hasBackboard() ? &file.backboard() : nullptr;
    if (file.artboards().empty()) return;
    Artboard* first = file.artboards().front().get();
    if (backboard != nullptr && !file.resolve<Artboard>(backboard->activeArtboardId())) {
        backboard->setActiveArtboardId(first->id());
    }
    if (file.activeArtboard() == nullptr) file.setActiveArtboard(first);
}

bool hasPendingCoopChange(const KavoFile& file) {
    const auto& pending = file.pendingChanges();
    if (!pending) return false;
    for (const auto& [id, object] : pending->changes()) {
        for (const auto& [key, entry] : object->changes()) {
            if (entry.sendToCoop) return true;
        }
    }
    return false;
}

void captureWithoutUndoStep(KavoFile& file) {
    core::CaptureOptions options;
    options.recordToJournal = false;
    file.captureJournalEntry(options);
}

// Runs `repair` on each collected object in one batch whose changes are
// captured without an undo step; nothing at all when none were collected.
template <class T, class Repair>
void repairInOneBatch(KavoFile& file, const std::vector<std::shared_ptr<T>>& objects,
                      Repair&& repair) {
    if (objects.empty()) return;
    file.batchSync([&] {
        for (const auto& object : objects) repair(*object);
    }, [&file] { captureWithoutUndoStep(file); });
}

bool codeFileHasHistory(const KavoFile& file, const core::Core& codeFile) {
    auto journal = file.journals().find(codeFile.id());
    return journal != file.journals().end() && !journal->second.entries.empty();
}

bool isNonArtboardLayoutWithoutStyle(const LayoutComponent& layout) {
    return dynamic_cast<const Artboard*>(&layout) == nullptr && layout.styleId() == core::Id::zero;
}

// What a layer's states are until the layer keeps its own list.
std::vector<std::shared_ptr<LayerState>> statesOfLayer(const KavoFile& file,
                                                       const StateMachineLayer& layer) {
    std::vector<std::shared_ptr<LayerState>> states;
    for (const auto& state : file.objectsOfType<LayerState>()) {
        if (state->layerId() == layer.id()) states.push_back(state);
    }
    return states;
}

template <class State>
bool hasStateOf(const std::vector<std::shared_ptr<LayerState>>& states) {
    return std::any_of(states.begin(), states.end(), [](const auto& state) {
        return dynamic_cast<const State*>(state.get()) != nullptr;
    });
}

bool lacksAnyOrExitState(const KavoFile& file, const StateMachineLayer& layer) {
    const auto states = statesOfLayer(file, layer);
    return !hasStateOf<AnyState>(states) || !hasStateOf<ExitState>(states);
}

constexpr int64_t wgslCodeFileType = 1;

std::shared_ptr<CodeFile> codeFileOf(const KavoFile& file, const ScriptAsset& script) {
    return file.resolve<CodeFile>(script.codeFileId());
}

}  // namespace

bool ensureLayoutStyle(KavoFile& file, LayoutComponent& layout) {
    if (file.resolve<LayoutComponentStyle>(layout.styleId())) return false;
    for (Component* child : layout.children()) {
        if (auto* style = dynamic_cast<LayoutComponentStyle*>(child)) {
            layout.setStyleId(style->id());
            return true;
        }
    }
    // A new style measures its paddings, margins and gaps in points.
    auto style = std::make_shared<LayoutComponentStyle>();
    for (auto setUnits : {&LayoutComponentStyle::setPaddingLeftUnitsValue,
                           &LayoutComponentStyle::setPaddingRightUnitsValue,
                           &LayoutComponentStyle::setPaddingTopUnitsValue,
                           &LayoutComponentStyle::setPaddingBottomUnitsValue,
                           &LayoutComponentStyle::setMarginLeftUnitsValue,
                           &LayoutComponentStyle::setMarginRightUnitsValue,
                           &LayoutComponentStyle::setMarginTopUnitsValue,
                           &LayoutComponentStyle::setMarginBottomUnitsValue,
                           &LayoutComponentStyle::setGapHorizontalUnitsValue,
                           &LayoutComponentStyle::setGapVerticalUnitsValue}) {
        ((*style).*setUnits)(1);
    }
    style->setParentId(layout.id());
    file.addObject(style);
    layout.setStyleId(style->id());
    return true;
}

void addMissingStates(KavoFile& file, StateMachineLayer& layer) {
    const auto states = statesOfLayer(file, layer);
    const bool hasAny = hasStateOf<AnyState>(states);
    const bool hasExit = hasStateOf<ExitState>(states);
    if (hasAny && hasExit) return;
    double minX = 0;
    double minY = 0;
    if (!states.empty()) {
        minX = std::numeric_limits<double>::infinity();
        minY = std::numeric_limits<double>::infinity();
        for (const auto& state : states) {
            minX = std::min(minX, state->x());
            minY = std::min(minY, state->y());
        }
    }
    if (!hasAny) {
        auto any = std::make_shared<AnyState>();
        any->setLayerId(layer.id());
        any->setX(minX);
        any->setY(minY - 120);
        file.addObject(any);
    }
    if (!hasExit) {
        auto exit = std::make_shared<ExitState>();
        exit->setLayerId(layer.id());
        exit->setX(minX + 120);
        exit->setY(minY - 120);
        file.addObject(exit);
    }
}

void replaceWithShaderAsset(KavoFile& file, ScriptAsset& script) {
    if (!codeFileOf(file, script)) return;
    // Hold the script until it is gone: removing it may drop the store's reference.
    auto keep = script.shared_from_this();
    auto shader = std::make_shared<ShaderAsset>();
    shader->setName(script.name());
    shader->setAssetId(script.assetId());
    shader->setParentId(script.parentId());
    shader->setOrder(script.order());
    shader->setFolderPath(script.folderPath());
    shader->setCodeFileId(script.codeFileId());
    file.removeObject(script);
    file.addObject(shader);
    file.objectPatched();
}

void compactCodeFiles(KavoFile& file) {
    if (!codeRunsEnabled() || !file.userCanWrite()) return;
    std::vector<std::shared_ptr<CodeFile>> candidates;
    for (const auto& codeFile : file.objectsOfType<CodeFile>()) {
        auto* compactable = dynamic_cast<CompactableCodeFile*>(codeFile.get());
        if (compactable == nullptr || !compactable->canCompact() ||
            codeFileHasHistory(file, *codeFile) || !compactable->needsCompaction()) {
            continue;
        }
        candidates.push_back(codeFile);
    }
    repairInOneBatch(file, candidates, [](CodeFile& codeFile) {
        dynamic_cast<CompactableCodeFile&>(codeFile).compactLines();
    });
}

void settlePendingChanges(KavoFile& file) {
    if (hasPendingCoopChange(file)) {
        file.captureJournalEntry();
        file.clearJournal();
        return;
    }
    const auto& pending = file.pendingChanges();
    if (!pending || pending->isEmpty()) return;
    core::CaptureOptions options;
    options.recordToJournal = false;
    file.captureJournalEntry(options);
}

void validateDocument(KavoFile& file) {
    settleBackboards(file);
    settleActiveArtboard(file);
    settlePendingChanges(file);
    file.nestedArtboardCycles().check(file);
    compactCodeFiles(file);
    if (!file.userCanWrite()) return;

    std::vector<std::shared_ptr<LayoutComponent>> unstyled;
    for (const auto& layout : file.objectsOfType<LayoutComponent>()) {
        if (isNonArtboardLayoutWithoutStyle(*layout)) unstyled.push_back(layout);
    }
    repairInOneBatch(file, unstyled,
                     [&file](LayoutComponent& layout) { ensureLayoutStyle(file, layout); });

    std::vector<std::shared_ptr<StateMachineLayer>> incomplete;
    for (const auto& layer : file.objectsOfType<StateMachineLayer>()) {
        if (lacksAnyOrExitState(file, *layer)) incomplete.push_back(layer);
    }
    repairInOneBatch(file, incomplete,
                     [&file](StateMachineLayer& layer) { addMissingStates(file, layer); });

    std::vector<std::shared_ptr<ScriptAsset>> shaders;
    for (const auto& script : file.objectsOfType<ScriptAsset>()) {
        auto codeFile = codeFileOf(file, *script);
        if (codeFile && codeFile->codeFileTypeValue() == wgslCodeFileType) shaders.push_back(script);
    }
    repairInOneBatch(file, shaders,
                     [&file](ScriptAsset& script) { replaceWithShaderAsset(file, script); });
}

}  // namespace kavo::model
