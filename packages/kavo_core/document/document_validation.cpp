#include "kavo_core/document/document_validation.hpp"

#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/document/backboard.hpp"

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

}  // namespace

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
}

}  // namespace kavo::model
