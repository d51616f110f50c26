#include "kavo_core/document/kavo_file.hpp"

#include <algorithm>
#include <typeinfo>

#include "core/collab/player.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/container_component.hpp"
#include "kavo_core/generated/backboard.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& kavoFileLog() { return utilities::Logger::get("KavoFile"); }

struct ReactionRow {
    core::TypeKey typeKey;
    KavoFile::PropertyReaction reaction;
};

std::vector<ReactionRow>& reactionRows() {
    static std::vector<ReactionRow> rows;
    return rows;
}

constexpr core::TypeKey artboardProviderTypeKey = 405;
constexpr core::PropertyKey flagsKey = 130;

template <class T>
bool enqueue(core::LinkedMap<const core::Core*, std::shared_ptr<Component>>& queue, T& object) {
    if (queue.contains(&object)) return false;
    queue.insertOrAssign(&object, std::static_pointer_cast<Component>(object.shared_from_this()));
    return true;
}

std::vector<std::shared_ptr<Component>> drain(
    core::LinkedMap<const core::Core*, std::shared_ptr<Component>>& queue) {
    std::vector<std::shared_ptr<Component>> members;
    members.reserve(queue.size());
    for (auto& [key, component] : queue) members.push_back(component);
    queue.clear();
    return members;
}

}  // namespace

KavoFile::KavoFile(int64_t fileId) : fileId_(fileId) {}

KavoFile::~KavoFile() { dispose(); }

// ---- Delegates ----

bool KavoFile::addDelegate(const std::shared_ptr<KavoFileDelegate>& delegate,
                           bool triggerExistingAdd) {
    if (triggerExistingAdd) {
        std::vector<std::shared_ptr<core::Core>> held;
        for (const auto& [id, object] : objects()) held.push_back(object);
        for (const auto& object : held) delegate->onObjectAdded(*object);
    }
    for (const auto& existing : delegates_) {
        if (existing.lock() == delegate) return false;
    }
    delegates_.push_back(delegate);
    return true;
}

bool KavoFile::removeDelegate(const std::shared_ptr<KavoFileDelegate>& delegate) {
    return std::erase_if(delegates_, [&](const auto& entry) {
               auto locked = entry.lock();
               return !locked || locked == delegate;
           }) > 0;
}

bool KavoFile::addConnectionDelegate(const std::shared_ptr<KavoFileDelegate>& delegate) {
    for (const auto& existing : connectionDelegates_) {
        if (existing.lock() == delegate) return false;
    }
    connectionDelegates_.push_back(delegate);
    return true;
}

std::vector<std::shared_ptr<KavoFileDelegate>> KavoFile::delegates() const {
    std::vector<std::shared_ptr<KavoFileDelegate>> live;
    for (const auto& entry : delegates_) {
        if (auto delegate = entry.lock()) live.push_back(std::move(delegate));
    }
    return live;
}

void KavoFile::forEachDelegate(const std::function<void(KavoFileDelegate&)>& call) const {
    // A snapshot: delegates added or removed by a callback take part next time.
    for (const auto& delegate : delegates()) call(*delegate);
}

// ---- Typed views ----

std::shared_ptr<core::Core> KavoFile::artboardResolver(const core::Id& id) const {
    const auto* entry = artboardResolvers_.find(id);
    return entry == nullptr ? nullptr : entry->lock();
}

Artboard* KavoFile::activeArtboard() const {
    return dynamic_cast<Artboard*>(activeArtboard_.lock().get());
}

void KavoFile::setActiveArtboard(Artboard* artboard) {
    activeArtboard_ = artboard == nullptr ? std::weak_ptr<core::Core>() : artboard->weak_from_this();
}

Backboard* KavoFile::backboard() const {
    return dynamic_cast<Backboard*>(backboard_.lock().get());
}

// ---- Object hooks ----

void KavoFile::onAddedDirty(core::Core& object) {
    if (auto* component = dynamic_cast<Component*>(&object)) component->onAddedDirty();
    // A single addition outside a batch is validated at once: clean first, as
    // a batch's completion (and a journal replay) does between the two hooks.
    if (!isBatching() && !isCompletingChanges() && !isApplyingJournalEntry()) {
        runCompleteChanges();
    }
}

void KavoFile::onAddedClean(core::Core& object) {
    auto* component = dynamic_cast<Component*>(&object);
    if (component != nullptr && !component->validate()) {
        scrubCorrupt(object);
        return;
    }
    if (component != nullptr) component->onAdded();
    if (object.isActive()) object.setValidated(true);
    if (backboard_.expired() && dynamic_cast<Backboard*>(&object) != nullptr) {
        backboard_ = object.weak_from_this();
    }
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onObjectAdded(object); });

    if (auto* artboard = dynamic_cast<Artboard*>(&object)) {
        std::erase_if(artboards_, [&](const auto& entry) { return entry->id() == object.id(); });
        auto held = std::static_pointer_cast<Artboard>(artboard->shared_from_this());
        artboards_.push_back(held);
        artboardResolvers_.erase(object.id());
        artboardResolvers_.insertOrAssign(object.id(), held);
        forEachDelegate([](KavoFileDelegate& delegate) { delegate.onArtboardsChanged(); });
    } else if (component != nullptr) {
        if (auto* board = component->artboard()) board->markChanged();
    }
}

void KavoFile::scrubCorrupt(core::Core& object) {
    onUnknownObject(object.id(), object.implicitIdCount());
    kavoFileLog().info("Scrubbed corrupt " + std::string(typeid(object).name()) + " " +
                       object.id().toString());
    auto held = object.shared_from_this();
    if (isBatching()) {
        removeObject(object);
    } else {
        batchSync([&] { removeObject(*held); },
                  [this] {
                      core::CaptureOptions options;
                      options.recordToJournal = false;
                      captureJournalEntry(options);
                  });
    }
    patched_ = true;
}

void KavoFile::onRemoved(core::Core& object) {
    object.onRemoved();
    if (backboard_.lock().get() == &object) backboard_.reset();
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onObjectRemoved(object); });
    if (auto* artboard = dynamic_cast<Artboard*>(&object)) {
        const bool wasActive = activeArtboard() == artboard;
        std::erase_if(artboards_, [&](const auto& entry) { return entry.get() == artboard; });
        if (artboardResolver(object.id()).get() == &object) artboardResolvers_.erase(object.id());
        if (wasActive) setActiveArtboard(artboards_.empty() ? nullptr : artboards_.front().get());
        forEachDelegate([](KavoFileDelegate& delegate) { delegate.onArtboardsChanged(); });
    } else if (auto* component = dynamic_cast<Component*>(&object)) {
        if (auto* board = component->artboard()) board->markChanged();
    }
    forgetQueued(object);
}

void KavoFile::forgetQueued(const core::Core& object) {
    // A removed object has nothing left to clean.
    dependenciesDirty_.erase(&object);
    childSortDirty_.erase(&object);
    dependencyOrderDirty_.erase(&object);
    dependentIdsDirty_.erase(&object);
}

// ---- Property changes ----

void KavoFile::changeProperty(core::Core& object, core::PropertyKey propertyKey,
                              const core::CoreValue& from, const core::CoreValue& to,
                              bool recordToJournal, bool sendToCoop) {
    KavoCoreContext::changeProperty(object, propertyKey, from, to, recordToJournal, sendToCoop);
    afterChangeProperty(object, propertyKey);
}

void KavoFile::changeIntProperty(core::Core& object, core::PropertyKey propertyKey, int64_t from,
                                 int64_t to, bool recordToJournal, bool sendToCoop) {
    KavoCoreContext::changeIntProperty(object, propertyKey, from, to, recordToJournal, sendToCoop);
    afterChangeProperty(object, propertyKey);
}

void KavoFile::changeDoubleProperty(core::Core& object, core::PropertyKey propertyKey,
                                    double from, double to, bool recordToJournal,
                                    bool sendToCoop) {
    KavoCoreContext::changeDoubleProperty(object, propertyKey, from, to, recordToJournal,
                                          sendToCoop);
    afterChangeProperty(object, propertyKey);
}

void KavoFile::changeAnimatedProperty(core::Core& object, core::PropertyKey propertyKey,
                                      bool autoKey) {
    KavoCoreContext::changeAnimatedProperty(object, propertyKey, autoKey);
    auto* component = dynamic_cast<Component*>(&object);
    if (!autoKey || component == nullptr) return;
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onAutoKey(*component, propertyKey); });
}

void KavoFile::editorPropertyChanged(core::Core& object, core::PropertyKey propertyKey,
                                     const core::CoreValue& value) {
    forEachDelegate([&](KavoFileDelegate& delegate) {
        delegate.onEditorPropertyChanged(object, propertyKey, value);
    });
}

void KavoFile::markNeedsAdvance() {
    forEachDelegate([](KavoFileDelegate& delegate) { delegate.markNeedsAdvance(); });
}

void KavoFile::registerPropertyReaction(core::TypeKey typeKey, PropertyReaction reaction) {
    reactionRows().push_back({typeKey, std::move(reaction)});
}

void KavoFile::afterChangeProperty(core::Core& object, core::PropertyKey propertyKey) {
    if (isLoading_) return;
    advancesThisFrame_ = true;
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onPropertyChanged(object, propertyKey); });
    const auto* model = dynamic_cast<const ModelObject*>(&object);
    if (model == nullptr) return;
    const auto types = model->coreTypes();
    auto hasType = [&](core::TypeKey key) {
        return std::find(types.begin(), types.end(), key) != types.end();
    };
    if (hasType(artboardProviderTypeKey) &&
        (isRuntimeProperty(propertyKey) || propertyKey == flagsKey)) {
        // The playback values of state-machine inputs change no artboard.
        if (propertyKey == 231 || propertyKey == 232) return;
        if (auto* component = dynamic_cast<Component*>(&object)) {
            if (auto* board = component->artboard()) board->markChanged();
        }
        return;
    }
    // Copied: a reaction may register further rows.
    const auto rows = reactionRows();
    for (const auto& row : rows) {
        if (hasType(row.typeKey) && row.reaction(*this, object, propertyKey)) return;
    }
}

// ---- Dirt ----

void KavoFile::completeChanges() {
    if (!isSkippingClean_) cleanDirt();
}

bool KavoFile::markDependenciesDirty(Component& component) {
    if (!enqueue(dependenciesDirty_, component)) return false;
    const bool wasClean = (dirt_ & dependenciesDirtBit) == 0;
    dirt_ |= dependenciesDirtBit;
    if (wasClean) markNeedsAdvance();
    return true;
}

void KavoFile::markChildSortDirty(ContainerComponent& container) {
    dirt_ |= childSortDirtBit;
    enqueue(childSortDirty_, container);
}

void KavoFile::markDependencyOrderDirty(Artboard& artboard) {
    dirt_ |= dependencyOrderDirtBit;
    enqueue(dependencyOrderDirty_, artboard);
}

void KavoFile::markDependentIdsDirty(Component& component) {
    enqueue(dependentIdsDirty_, component);
}

void KavoFile::dirty(const DirtyCallback& callback) {
    if (std::find(dirtyCallbacks_.begin(), dirtyCallbacks_.end(), callback) !=
        dirtyCallbacks_.end()) {
        return;
    }
    dirt_ |= callbacksDirtBit;
    dirtyCallbacks_.push_back(callback);
}

bool KavoFile::cleanStructure() {
    dirt_ = 0;
    if (!dependenciesDirty_.empty()) {
        std::vector<std::shared_ptr<Component>> members;
        for (auto& component : drain(dependenciesDirty_)) {
            if (component->isActive() && isHolding(*component)) members.push_back(component);
        }
        for (const auto& component : members) component->resolveArtboard();
        for (const auto& component : members) {
            if (auto* board = component->artboard()) enqueue(dependencyOrderDirty_, *board);
            component->clearDependencies();
        }
        for (const auto& component : members) {
            if (component->validate()) component->buildDependencies();
        }
    }
    if (!childSortDirty_.empty()) {
        for (const auto& component : drain(childSortDirty_)) {
            if (auto* container = dynamic_cast<ContainerComponent*>(component.get())) {
                container->sortChildren();
            }
        }
    }
    if (!dependencyOrderDirty_.empty()) {
        for (const auto& component : drain(dependencyOrderDirty_)) {
            if (auto* board = dynamic_cast<Artboard*>(component.get())) board->sortDependencies();
        }
    }
    if (!dirtyCallbacks_.empty()) {
        auto callbacks = std::move(dirtyCallbacks_);
        dirtyCallbacks_.clear();
        for (std::size_t i = 0; i < callbacks.size(); ++i) {
            try {
                (*callbacks[i])();
            } catch (...) {
                // The callbacks not yet run stay queued for the next pass.
                dirtyCallbacks_.insert(dirtyCallbacks_.begin(), callbacks.begin() + i + 1,
                                       callbacks.end());
                if (!dirtyCallbacks_.empty()) dirt_ |= callbacksDirtBit;
                throw;
            }
        }
    }
    return dirt_ != 0;
}

void KavoFile::rewriteDependentIds() {
    for (const auto& component : drain(dependentIdsDirty_)) {
        if (!isHolding(*component)) continue;
        core::IdList ids;
        for (const auto& dependent : component->dependents().members()) {
            if (dependent->isActive()) ids.push_back(dependent->id());
        }
        // The setter compares as sets and skips an unchanged list.
        component->setDependentIds(std::move(ids));
    }
}

bool KavoFile::cleanDirt() {
    if (dirt_ == 0) return false;
    // Passes run in a loop, not nested: callbacks that keep raising dirt
    // would otherwise grow the stack without end.
    int pass = 0;
    while (cleanStructure()) {
        if (++pass < maxCleanPasses) continue;
        kavoFileLog().warning(
            "Dirt still raised after " + std::to_string(maxCleanPasses) +
            " cleaning passes; left for the next pass: bits " + std::to_string(dirt_) + ", " +
            std::to_string(dependenciesDirty_.size()) + " dependency rebuilds, " +
            std::to_string(childSortDirty_.size()) + " child sorts, " +
            std::to_string(dependencyOrderDirty_.size()) + " dependency sorts, " +
            std::to_string(dirtyCallbacks_.size()) + " callbacks");
        break;
    }
    rewriteDependentIds();
    forEachDelegate([](KavoFileDelegate& delegate) { delegate.onDirtCleaned(); });
    return true;
}

void KavoFile::clearDirt() {
    dirt_ = 0;
    dependenciesDirty_.clear();
    childSortDirty_.clear();
    dependencyOrderDirty_.clear();
    dependentIdsDirty_.clear();
    dirtyCallbacks_.clear();
}

// ---- Frame ----

bool KavoFile::advance(double elapsedSeconds, Artboard* advanceOnly, int flags) {
    cleanDirt();
    bool result = advancesThisFrame_;
    Artboard* active = activeArtboard();
    const auto boards = artboards_;
    for (const auto& board : boards) {
        if (advanceOnly != nullptr && advanceOnly != board.get()) continue;
        const int boardFlags = board.get() == active ? ((flags & 3) | AdvanceFlags::newFrame) : 0;
        if (board->advance(elapsedSeconds, boardFlags)) result = true;
    }
    for (const auto& board : boards) {
        if (board->updatePass((flags & AdvanceFlags::animate) != 0)) result = true;
        const int internalFlags = board.get() == active && (flags & AdvanceFlags::advanceNested) != 0
                                      ? 0x5
                                      : 0x4;
        if (board->advanceInternal(internalFlags, 0)) result = true;
    }
    advanceGlobalViewModels();
    advancesThisFrame_ = false;
    return result;
}

// ---- Collaboration hooks ----

void KavoFile::onWipe() {
    // The store removes every object after this; nothing queued or listed
    // for them may outlive the wipe.
    setActiveArtboard(nullptr);
    artboards_.clear();
    artboardResolvers_.clear();
    clearDirt();
    forEachDelegate([](KavoFileDelegate& delegate) { delegate.onWipe(); });
}

void KavoFile::connectionStateChanged(const core::CoopConnectionStatus& status) {
    KavoCoreContext::connectionStateChanged(status);
    std::vector<std::shared_ptr<KavoFileDelegate>> targets = delegates();
    for (const auto& entry : connectionDelegates_) {
        auto delegate = entry.lock();
        if (delegate && std::find(targets.begin(), targets.end(), delegate) == targets.end()) {
            targets.push_back(std::move(delegate));
        }
    }
    for (const auto& delegate : targets) delegate->onConnectionStateChanged(status);
}

void KavoFile::onPlayerAdded(const std::shared_ptr<core::Player>& player) {
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onPlayerAdded(player); });
}

void KavoFile::onPlayerRemoved(const std::shared_ptr<core::Player>& player) {
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onPlayerRemoved(player); });
}

void KavoFile::persistChanges(const std::shared_ptr<core::ChangeSet>& changeSet) {
    KavoCoreContext::persistChanges(changeSet);
    forEachDelegate([](KavoFileDelegate& delegate) { delegate.onPersist(); });
}

void KavoFile::dispose() {
    artboards_.clear();
    artboardResolvers_.clear();
    activeArtboard_.reset();
    delegates_.clear();
    connectionDelegates_.clear();
    clearDirt();
    // Components kept by others after the store goes must not reach freed ones.
    for (const auto& [id, object] : objects()) {
        if (auto* component = dynamic_cast<Component*>(object.get())) component->detachLinks();
    }
    KavoCoreContext::dispose();
}

}  // namespace kavo::model
