#include "kavo_core/document/kavo_file.hpp"

#include <algorithm>
#include <typeinfo>

#include "core/collab/player.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "kavo_core/document/player_roster.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/component/container_component.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/nested_artboard_cycles.hpp"
#include "kavo_core/assets/asset.hpp"
#include "kavo_core/generated/selection_style.hpp"
#include "kavo_core/generated/space.hpp"
#include "utilities/logging/logger.hpp"
#include "utilities/observable/change_notifier.hpp"
#include "utilities/telemetry/telemetry.hpp"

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

KavoFile::KavoFile(int64_t fileId, std::shared_ptr<local_data::LocalDataPlatform> localDataPlatform,
                   std::shared_ptr<KavoArtists> artists)
    : fileId_(fileId),
      artboardsNotifier_(std::make_unique<utilities::ChangeNotifier>()),
      selectionStylesNotifier_(std::make_unique<utilities::ChangeNotifier>()),
      roster_(std::make_unique<PlayerRoster>(std::move(artists))),
      renderPaused_(std::make_unique<utilities::ValueNotifier<bool>>(false)),
      suppressRuntimeGeneration_(std::make_unique<utilities::ValueNotifier<bool>>(false)),
      backboard_(std::static_pointer_cast<Backboard>(unknownBackboard().shared_from_this())),
      nestedArtboardCycles_(std::make_unique<NestedArtboardCycles>()) {
    if (localDataPlatform) {
        setPersist(core::KavoPersist::make(std::move(localDataPlatform), std::to_string(fileId)));
    }
}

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

// ---- Host ----

bool KavoFile::userCanWrite() const { return host_.checkCanWrite && host_.checkCanWrite(); }

bool KavoFile::allowsCoopChanges() const {
    return !host_.checkCanWrite || host_.checkCanWrite();
}

NamingConventions KavoFile::namingConventions() const {
    if (host_.namingConventionsProvider) {
        if (auto conventions = host_.namingConventionsProvider()) return *conventions;
    }
    return {};
}

bool KavoFile::isLivePreview() const { return host_.isLivePreview && host_.isLivePreview(); }

bool KavoFile::shouldUpdateScrollOffset() const {
    return host_.shouldUpdateScrollOffset && host_.shouldUpdateScrollOffset();
}

// ---- Typed views ----

Backboard& KavoFile::unknownBackboard() {
    // Stands in until the document's own arrives; never in a document.
    static const std::shared_ptr<Backboard> placeholder = std::make_shared<Backboard>();
    return *placeholder;
}

bool KavoFile::hasBackboard() const { return backboard_.get() != &unknownBackboard(); }

SelectionStyle* KavoFile::defaultSelectionStyle() const {
    return selectionStyles_.empty() ? nullptr : selectionStyles_.front().get();
}

template <class T>
bool KavoFile::replaceById(std::vector<std::shared_ptr<T>>& list, T& object) {
    std::erase_if(list, [&](const auto& entry) { return entry->id() == object.id(); });
    list.push_back(std::static_pointer_cast<T>(object.shared_from_this()));
    return true;
}

void KavoFile::clearBackboard() {
    backboard_ = std::static_pointer_cast<Backboard>(unknownBackboard().shared_from_this());
    // One at a time: a removal may take others with it.
    while (!objects().empty()) removeObject(*objects().begin()->second);
    captureJournalEntry();
}

// ---- Spaces ----

namespace {

bool spaceOrdersBefore(const Space& a, const Space& b) {
    if (a.order() < b.order()) return true;
    if (b.order() < a.order()) return false;
    // Equal orders: the lower id first.
    if (a.id().client() != b.id().client()) return a.id().client() < b.id().client();
    return a.id().object() < b.id().object();
}

}  // namespace

Space* KavoFile::defaultSpace() const {
    if (!spacesEnabled_) return nullptr;
    Space* best = nullptr;
    for (const auto& space : spaces_) {
        if (best == nullptr || spaceOrdersBefore(*space, *best)) best = space.get();
    }
    return best;
}

std::vector<std::shared_ptr<Space>> KavoFile::orderedSpaces() const {
    auto ordered = spaces_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return spaceOrdersBefore(*a, *b); });
    return ordered;
}

core::Id KavoFile::spaceIdFor(const Artboard& artboard,
                              const std::optional<core::Id>& knownDefaultSpaceId) const {
    if (!hasSpaces()) return core::Id::zero;
    const core::Id own = artboard.spaceId();
    if (!own.isZero() && resolve<Space>(own)) return own;
    if (knownDefaultSpaceId) return *knownDefaultSpaceId;
    if (auto* space = defaultSpace()) return space->id();
    return core::Id::zero;
}

bool KavoFile::allSpacesVisible(const std::vector<core::Id>& visibleSpaceIds) const {
    if (!spacesEnabled_) return true;
    return std::all_of(spaces_.begin(), spaces_.end(), [&](const auto& space) {
        return std::find(visibleSpaceIds.begin(), visibleSpaceIds.end(), space->id()) !=
               visibleSpaceIds.end();
    });
}

std::shared_ptr<core::Core> KavoFile::artboardResolver(const core::Id& id) const {
    const auto* entry = artboardResolvers_.find(id);
    return entry == nullptr ? nullptr : entry->lock();
}

Artboard* KavoFile::activeArtboard() const {
    if (hasBackboard()) return resolve<Artboard>(backboard_->activeArtboardId()).get();
    return dynamic_cast<Artboard*>(activeArtboard_.lock().get());
}

void KavoFile::setActiveArtboard(Artboard* artboard) {
    if (hasBackboard()) {
        backboard_->setActiveArtboardId(artboard == nullptr ? core::Id::zero : artboard->id());
        return;
    }
    activeArtboard_ = artboard == nullptr ? std::weak_ptr<core::Core>() : artboard->weak_from_this();
}

// ---- Object hooks ----

void KavoFile::onAddedDirty(core::Core& object) {
    if (auto* component = dynamic_cast<Component*>(&object)) component->onAddedDirty();
    else if (auto* hooks = dynamic_cast<DocumentHooks*>(&object)) hooks->onAddedDirty();
    if (auto* board = dynamic_cast<Backboard*>(&object); board != nullptr && !hasBackboard()) {
        backboard_ = std::static_pointer_cast<Backboard>(board->shared_from_this());
    }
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
    auto* hooks = component == nullptr ? dynamic_cast<DocumentHooks*>(&object) : nullptr;
    if (hooks != nullptr && !hooks->validate()) {
        scrubCorrupt(object);
        return;
    }
    if (component != nullptr) component->onAdded();
    if (hooks != nullptr) hooks->onAdded();
    if (object.isActive()) object.setValidated(true);
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onObjectAdded(object); });

    if (auto* board = dynamic_cast<Backboard*>(&object); board != nullptr && board == backboard_.get()) {
        board->onAdded();
    } else if (auto* asset = dynamic_cast<Asset*>(&object); asset != nullptr && hasBackboard()) {
        backboard_->internalAddAsset(*asset);
    }
    if (auto* artboard = dynamic_cast<Artboard*>(&object)) {
        std::erase_if(artboards_, [&](const auto& entry) { return entry->id() == object.id(); });
        auto held = std::static_pointer_cast<Artboard>(artboard->shared_from_this());
        artboards_.push_back(held);
        artboardResolvers_.erase(object.id());
        artboardResolvers_.insertOrAssign(object.id(), held);
        if (hasBackboard() && artboards_.size() == 1) setActiveArtboard(artboard);
        artboardsNotifier_->notifyListeners();
        forEachDelegate([](KavoFileDelegate& delegate) { delegate.onArtboardsChanged(); });
    } else if (auto* space = dynamic_cast<Space*>(&object)) {
        replaceById(spaces_, *space);
        artboardsNotifier_->notifyListeners();
    } else if (auto* style = dynamic_cast<SelectionStyle*>(&object)) {
        replaceById(selectionStyles_, *style);
        selectionStylesNotifier_->notifyListeners();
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
    // The placeholder stands in again until another backboard arrives.
    if (&object == backboard_.get()) {
        backboard_ = std::static_pointer_cast<Backboard>(unknownBackboard().shared_from_this());
    }
    // The backboard's asset list holds its assets by address.
    if (auto* asset = dynamic_cast<Asset*>(&object); asset != nullptr && hasBackboard()) {
        backboard_->internalRemoveAsset(*asset);
    }
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onObjectRemoved(object); });
    if (auto* artboard = dynamic_cast<Artboard*>(&object)) {
        // The store no longer resolves it: compare by id with the backboard.
        const bool wasActive =
            hasBackboard() ? backboard_->activeArtboardId() == object.id()
                           : activeArtboard_.lock().get() == &object;
        std::erase_if(artboards_, [&](const auto& entry) { return entry.get() == artboard; });
        if (artboardResolver(object.id()).get() == &object) artboardResolvers_.erase(object.id());
        artboardsNotifier_->notifyListeners();
        if (wasActive) setActiveArtboard(artboards_.empty() ? nullptr : artboards_.front().get());
        forEachDelegate([](KavoFileDelegate& delegate) { delegate.onArtboardsChanged(); });
    } else if (dynamic_cast<Space*>(&object) != nullptr) {
        std::erase_if(spaces_, [&](const auto& entry) { return entry.get() == &object; });
        artboardsNotifier_->notifyListeners();
    } else if (dynamic_cast<SelectionStyle*>(&object) != nullptr) {
        std::erase_if(selectionStyles_, [&](const auto& entry) { return entry.get() == &object; });
        selectionStylesNotifier_->notifyListeners();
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
    // A queue it leaves empty has nothing left to start a pass for (a wipe
    // removes every object after clearing the dirt, and removals mark again).
    if (dependenciesDirty_.empty()) dirt_ &= ~dependenciesDirtBit;
    if (childSortDirty_.empty()) dirt_ &= ~childSortDirtBit;
    if (dependencyOrderDirty_.empty()) dirt_ &= ~dependencyOrderDirtBit;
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

// ---- Journal ----

void KavoFile::captureSelectionInto(SelectionMap& map) {
    if (!host_.captureSelection) return;
    // The selection only decorates a step: a host that fails to give it must
    // not cost the step itself (it is taken while changes are recorded).
    try {
        host_.captureSelection(map);
    } catch (const std::exception& error) {
        map.clear();
        kavoFileLog().warning(std::string("Selection not captured: ") + error.what());
    }
}

std::shared_ptr<core::CorePropertyChanges> KavoFile::makeJournalEntry() {
    auto entry = std::make_shared<KavoJournalEntry>();
    captureSelectionInto(entry->selectionBefore);
    return entry;
}

void KavoFile::addJournalEntry(const core::Id& journalId,
                               std::shared_ptr<core::CorePropertyChanges> entry) {
    auto* kavoEntry = dynamic_cast<KavoJournalEntry*>(entry.get());
    if (kavoEntry != nullptr && entry->hasPartialEntries()) {
        // Filtered here rather than by the base, so the selections and the
        // callback stay with the step.
        auto filtered = std::make_shared<KavoJournalEntry>();
        filtered->filter(*entry, true, false);
        filtered->setName(entry->name());
        filtered->selectionBefore = kavoEntry->selectionBefore;
        filtered->afterApply = kavoEntry->afterApply;
        entry = filtered;
        kavoEntry = filtered.get();
    }
    if (kavoEntry != nullptr) {
        if (!journalId.isZero()) {
            // Other journals (an object's own) keep no selection.
            kavoEntry->selectionBefore.clear();
            kavoEntry->selectionAfter.clear();
            kavoEntry->afterApply = nullptr;
        } else {
            captureSelectionInto(kavoEntry->selectionAfter);
        }
    }
    KavoCoreContext::addJournalEntry(journalId, std::move(entry));
}

void KavoFile::applyJournalEntry(core::CorePropertyChanges& entry, bool isUndo,
                                 bool sendToCoop) {
    auto noted = activeArtboard() != nullptr
                     ? std::static_pointer_cast<core::Core>(activeArtboard()->shared_from_this())
                     : nullptr;
    KavoCoreContext::applyJournalEntry(entry, isUndo, sendToCoop);
    // A step never takes the user away from the artboard they are on.
    if (noted && isHolding(*noted) && activeArtboard() != noted.get()) {
        setActiveArtboard(static_cast<Artboard*>(noted.get()));
    }
    utilities::Telemetry::instance().dropCrumb("kavo_file", isUndo ? "undo" : "redo",
                                               utilities::CrumbSeverity::info,
                                               {{"sendToCoop", sendToCoop ? "true" : "false"}});
    auto* kavoEntry = dynamic_cast<KavoJournalEntry*>(&entry);
    if (kavoEntry == nullptr) return;
    if (host_.restoreSelection) {
        for (const auto& [context, ids] :
             isUndo ? kavoEntry->selectionBefore : kavoEntry->selectionAfter) {
            if (context) host_.restoreSelection(*context, ids);
        }
    }
    if (kavoEntry->afterApply) kavoEntry->afterApply(isUndo);
}

void KavoFile::undoPropertyChange(core::Core& object, core::PropertyKey propertyKey,
                                  core::ChangeEntry& change) {
    switch (propertyKey) {
        case 132:  // playhead
        case 143:  // stageZoom
        case 144:  // stageX
        case 145:  // stageY
            // Undo leaves the playhead and the stage where the change put them.
            setObjectPropertyCore(object, propertyKey, change.to);
            return;
        default:
            KavoCoreContext::undoPropertyChange(object, propertyKey, change);
    }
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
    // A shared view-model asset value changes what the runtime file holds.
    if (propertyKey == 824 && hasType(586) && object.hasSharedId()) {
        requestRuntimeRegeneration(false);
    }
    if (hasType(artboardProviderTypeKey) &&
        (isRuntimeProperty(propertyKey) || propertyKey == flagsKey)) {
        // The playback values of state-machine inputs change no artboard.
        if (propertyKey == 231 || propertyKey == 232) return;
        if (auto* component = dynamic_cast<Component*>(&object)) {
            if (auto* board = component->artboard()) board->markChanged();
        }
        return;
    }
    if (reactByType(object, propertyKey, types)) return;
    // Copied: a reaction may register further rows.
    const auto rows = reactionRows();
    for (const auto& row : rows) {
        if (hasType(row.typeKey) && row.reaction(*this, object, propertyKey)) return;
    }
}

bool KavoFile::reactByType(core::Core& object, core::PropertyKey propertyKey,
                           const std::vector<core::TypeKey>& types) {
    auto hasType = [&](core::TypeKey key) {
        return std::find(types.begin(), types.end(), key) != types.end();
    };
    if (hasType(406)) {  // AudioAsset: the audio events playing it
        markArtboardsReferring(407, 408, object.id());
        requestRuntimeRegeneration(true);
        return true;
    }
    if (hasType(105)) {  // ImageAsset: the images showing it
        markArtboardsReferring(100, 206, object.id());
        requestRuntimeRegeneration(true);
        return true;
    }
    if (hasType(529)) {  // ScriptAsset: only its generator reference
        if (propertyKey == 893) requestRuntimeRegeneration(false);
        return true;
    }
    // Data binds, converters, interpolators and view-model instances.
    for (core::TypeKey key : {446, 488, 498, 28, 174, 437, 427}) {
        if (!hasType(key)) continue;
        if (object.hasSharedId()) requestRuntimeRegeneration(false);
        return true;
    }
    if (hasType(428)) return true;  // ViewModelInstanceValue
    if (hasType(13)) {              // Drawable: whether its target is opaque
        if (propertyKey == 477) {
            if (auto* board = static_cast<Component&>(object).artboard()) board->markChanged();
        }
        return true;
    }
    if (hasType(9)) {  // BindableProperty
        requestRuntimeRegeneration(false);
        return true;
    }
    return false;
}

void KavoFile::markArtboardsReferring(core::TypeKey typeKey, core::PropertyKey idKey,
                                      const core::Id& id) {
    const core::CoreValue wanted(id);
    for (const auto& [objectId, held] : objects()) {
        auto* component = dynamic_cast<Component*>(held.get());
        if (component == nullptr || component->coreType() != typeKey) continue;
        if (component->getProperty(idKey) != wanted) continue;
        if (auto* board = component->artboard()) board->markChanged();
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

bool KavoFile::advance(double elapsedSeconds, Artboard* advanceOnly, int flags,
                       const std::optional<std::vector<core::Id>>& visibleSpaceIds) {
    cleanDirt();
    std::optional<std::vector<core::Id>> visible = visibleSpaceIds;
    if (visible && allSpacesVisible(*visible)) visible.reset();
    core::Id defaultSpaceId = core::Id::zero;
    if (visible) {
        if (auto* space = defaultSpace()) defaultSpaceId = space->id();
    }
    bool result = advancesThisFrame_;
    Artboard* active = activeArtboard();
    auto isVisible = [&](Artboard& board) {
        if (!visible || &board == active) return true;
        const core::Id spaceId = spaceIdFor(board, defaultSpaceId);
        return std::find(visible->begin(), visible->end(), spaceId) != visible->end();
    };
    const auto boards = artboards_;
    for (const auto& board : boards) {
        if (advanceOnly != nullptr && advanceOnly != board.get()) continue;
        if (!isVisible(*board)) continue;
        const int boardFlags = board.get() == active ? ((flags & 3) | AdvanceFlags::newFrame) : 0;
        if (board->advance(elapsedSeconds, boardFlags)) result = true;
    }
    for (const auto& board : boards) {
        if (!isVisible(*board)) continue;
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
    utilities::Telemetry::instance().dropCrumb("kavo_file", "wipe");
    backboard_ = std::static_pointer_cast<Backboard>(unknownBackboard().shared_from_this());
    setActiveArtboard(nullptr);
    artboards_.clear();
    artboardResolvers_.clear();
    spaces_.clear();
    selectionStyles_.clear();
    selectionStylesNotifier_->notifyListeners();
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

// ---- Collaborators and rendering switches ----

utilities::ValueNotifier<std::vector<std::shared_ptr<ClientSidePlayer>>>& KavoFile::clientPlayers() {
    return roster_->clientPlayers();
}

bool KavoFile::renderPaused() const { return renderPaused_->value(); }
void KavoFile::setRenderPaused(bool paused) { renderPaused_->setValue(paused); }
bool KavoFile::suppressRuntimeGeneration() const { return suppressRuntimeGeneration_->value(); }
void KavoFile::setSuppressRuntimeGeneration(bool suppress) {
    suppressRuntimeGeneration_->setValue(suppress);
}

std::shared_ptr<core::Player> KavoFile::makeClientSidePlayer(const core::CoopPlayerRecord& record,
                                                             bool isSelf) {
    return std::make_shared<ClientSidePlayer>(record.clientId, record.userId, isSelf);
}

void KavoFile::onPlayersChanged() { roster_->changed(players()); }

void KavoFile::onPlayerAdded(const std::shared_ptr<core::Player>& player) {
    roster_->added(player);
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onPlayerAdded(player); });
}

void KavoFile::onPlayerRemoved(const std::shared_ptr<core::Player>& player) {
    roster_->removed(player);
    forEachDelegate([&](KavoFileDelegate& delegate) { delegate.onPlayerRemoved(player); });
}

void KavoFile::persistChanges(const std::shared_ptr<core::ChangeSet>& changeSet) {
    KavoCoreContext::persistChanges(changeSet);
    forEachDelegate([](KavoFileDelegate& delegate) { delegate.onPersist(); });
}

void KavoFile::dispose() {
    host_.checkCanWrite = nullptr;
    host_.requestMountedArtboardUpdate = nullptr;
    host_.requestMountedArtboardUpdateAtIndex = nullptr;
    host_.requestLayoutStyleCascade = nullptr;
    host_.requestMountedStateMachineUpdateAtIndex = nullptr;
    host_.requestMountedViewModelUpdateAtIndex = nullptr;
    backboard_ = std::static_pointer_cast<Backboard>(unknownBackboard().shared_from_this());
    artboards_.clear();
    artboardResolvers_.clear();
    activeArtboard_.reset();
    delegates_.clear();
    connectionDelegates_.clear();
    roster_->dispose();
    clearDirt();
    // Components kept by others after the store goes must not reach freed ones.
    for (const auto& [id, object] : objects()) {
        if (auto* component = dynamic_cast<Component*>(object.get())) component->detachLinks();
    }
    KavoCoreContext::dispose();
}

}  // namespace kavo::model
