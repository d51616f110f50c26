#include "kavo_core/runtime/runtime_importer.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/codec/wire_reading.hpp"
#include "core/runtime/runtime_remap.hpp"
#include "core/store/core_context.hpp"
#include "fractional/fractional_index.hpp"
#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/audio_event.hpp"
#include "kavo_core/animation/key_frame.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/listener_action.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/assets/file_asset_contents.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/listener_input_type.hpp"
#include "kavo_core/generated/state_machine_input.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/shapes/image.hpp"
#include "kavo_core/text/text_style.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::model {

namespace {

using ObjectSlots = std::vector<std::shared_ptr<core::Core>>;

// Records id properties as indices into a list that is still being built and
// sets them once it is complete. Empty slots and indices past the end leave
// the property unset.
class RuntimeIdRemap final : public core::RuntimeRemap {
public:
    RuntimeIdRemap(const ObjectSlots& list, std::unordered_set<core::PropertyKey> excluded,
                   std::optional<std::unordered_set<core::PropertyKey>> included)
        : list_(list), excluded_(std::move(excluded)), included_(std::move(included)) {}

    const core::AnyCoreFieldType* fieldType() const override { return &KavoIdType::instance(); }
    bool add(core::Core& object, core::PropertyKey key, native::BinaryReader& reader) override {
        if (excluded_.contains(key) || (included_ && !included_->contains(key))) return false;
        records_.push_back({object.shared_from_this(), key, reader.readVarUint()});
        return true;
    }
    void resolve() {
        for (const auto& record : records_) {
            if (record.index >= list_.size() || !list_[record.index]) continue;
            KavoCoreContext::setPropertyValue(*record.object, record.key,
                                              PropertyValue(list_[record.index]->id()));
        }
        records_.clear();
    }
    // A property read before this remap was offered.
    void adopt(std::shared_ptr<core::Core> object, core::PropertyKey key, uint64_t index) {
        records_.push_back({std::move(object), key, index});
    }

private:
    struct Record {
        std::shared_ptr<core::Core> object;
        core::PropertyKey key;
        uint64_t index;
    };
    const ObjectSlots& list_;
    std::unordered_set<core::PropertyKey> excluded_;
    std::optional<std::unordered_set<core::PropertyKey>> included_;
    std::vector<Record> records_;
};

// Notes whether the record being read carried clip. A layout component other
// than an artboard writes it only when it clips, so an absent one is false
// here, whatever the model's default.
class ImportedClipWatch final : public core::RuntimeRemap {
public:
    const core::AnyCoreFieldType* fieldType() const override { return &KavoBoolType::instance(); }
    bool add(core::Core&, core::PropertyKey key, native::BinaryReader&) override {
        if (key == LayoutComponentBase::clipPropertyKey) seen_ = true;
        return false;
    }
    void settle(core::Core* object) const {
        auto* layout = dynamic_cast<LayoutComponent*>(object);
        if (layout != nullptr && layout->coreType() != ArtboardBase::typeKey && !seen_) {
            layout->setClip(false);
        }
    }

private:
    bool seen_ = false;
};

// One record, with the remaps of its scope; `scratch` is reused between records.
std::shared_ptr<core::Core> readImportedRecord(core::CoreContext& context,
                                               native::BinaryReader& reader,
                                               const core::PropertyToField& fieldTypes,
                                               std::span<core::RuntimeRemap* const> remaps,
                                               std::vector<core::RuntimeRemap*>& scratch) {
    ImportedClipWatch clip;
    scratch.assign(remaps.begin(), remaps.end());
    scratch.push_back(&clip);
    auto object = core::CoreContext::readRuntimeObject(context, reader, fieldTypes, scratch);
    clip.settle(object.get());
    return object;
}

// Components written without a parent belong to their artboard.
void parentImportedOrphans(const ObjectSlots& objects, const core::Id& artboardId) {
    if (artboardId.isZero()) return;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        auto* component = dynamic_cast<Component*>(objects[i].get());
        if (component != nullptr && component->parentId().isZero()) {
            component->setParentId(artboardId);
        }
    }
}

// The latest object of one kind, with the lists and remaps of its scope.
class ImportScope {
public:
    explicit ImportScope(std::shared_ptr<core::Core> object) : object_(std::move(object)) {}
    virtual ~ImportScope() = default;
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;

    const std::shared_ptr<core::Core>& object() const { return object_; }
    const std::vector<std::unique_ptr<RuntimeIdRemap>>& remaps() const { return remaps_; }
    void resolveOnce() {
        if (resolved_) return;
        resolved_ = true;
        resolve();
    }

protected:
    virtual void resolve() {
        for (const auto& remap : remaps_) remap->resolve();
    }
    RuntimeIdRemap& addRemap(const ObjectSlots& list,
                             std::unordered_set<core::PropertyKey> excluded,
                             std::optional<std::unordered_set<core::PropertyKey>> included) {
        remaps_.push_back(
            std::make_unique<RuntimeIdRemap>(list, std::move(excluded), std::move(included)));
        return *remaps_.back();
    }

private:
    std::shared_ptr<core::Core> object_;
    std::vector<std::unique_ptr<RuntimeIdRemap>> remaps_;
    bool resolved_ = false;
};

// Ids handled by other scopes than the artboard's objects (inputs, states,
// animations, the exit blend, artboards, nested inputs, converters, values).
const std::unordered_set<core::PropertyKey>& keysNotOfArtboardObjects() {
    static const std::unordered_set<core::PropertyKey> keys{155, 168, 167, 227, 151, 149, 165, 301,
                                                            302, 171, 197, 237, 660, 653, 637, 236};
    return keys;
}

class BackboardScope final : public ImportScope {
public:
    explicit BackboardScope(std::shared_ptr<core::Core> object) : ImportScope(std::move(object)) {
        addRemap(artboards, {}, std::unordered_set<core::PropertyKey>{197});
        // The asset ids of images, image paints, text styles and audio events.
        addRemap(fileAssets, {}, std::unordered_set<core::PropertyKey>{206, 415, 279, 408});
    }
    ObjectSlots artboards;
    // The file's file assets in order, each new or the document's own.
    ObjectSlots fileAssets;
};

// The document's file asset with the backend number of an imported one.
std::shared_ptr<core::Core> existingFileAsset(core::CoreContext& destination, const FileAsset& imported) {
    if (imported.assetId() == 0) return nullptr;  // local assets share no number
    auto* file = dynamic_cast<KavoFile*>(&destination);
    if (file == nullptr || !file->hasBackboard()) return nullptr;
    for (Asset* asset : file->backboard().assets().values()) {
        auto* existing = dynamic_cast<FileAsset*>(asset);
        if (existing != nullptr && existing->assetId() == imported.assetId()) {
            return existing->shared_from_this();
        }
    }
    return nullptr;
}

class ArtboardScope final : public ImportScope {
public:
    explicit ArtboardScope(const std::shared_ptr<core::Core>& artboard) : ImportScope(artboard) {
        objects.push_back(artboard);
        addRemap(objects, keysNotOfArtboardObjects(), std::nullopt);
        addRemap(animations, {}, std::unordered_set<core::PropertyKey>{149, 165, 301, 302});
        machineRemap_ = &addRemap(stateMachines, {}, std::unordered_set<core::PropertyKey>{});
    }
    ObjectSlots objects;
    ObjectSlots animations;
    ObjectSlots stateMachines;
    // Resolves against the artboard's machines, in the order read.
    RuntimeIdRemap& machineRemap() { return *machineRemap_; }

protected:
    void resolve() override {
        ImportScope::resolve();
        parentImportedOrphans(objects, object()->id());
    }

private:
    RuntimeIdRemap* machineRemap_ = nullptr;
};

// An artboard's own record is read before its scope exists: the index of
// its default state machine waits here until the scope takes it.
class ArtboardDefaultMachineCapture final : public core::RuntimeRemap {
public:
    static constexpr core::PropertyKey defaultStateMachineKey = 236;
    const core::AnyCoreFieldType* fieldType() const override { return &KavoIdType::instance(); }
    bool add(core::Core& object, core::PropertyKey key, native::BinaryReader& reader) override {
        if (key != defaultStateMachineKey) return false;
        pending_ = {object.shared_from_this(), reader.readVarUint()};
        return true;
    }
    void clear() { pending_.reset(); }
    void handTo(ArtboardScope& scope) {
        if (pending_) scope.machineRemap().adopt(pending_->first, defaultStateMachineKey, pending_->second);
        pending_.reset();
    }

private:
    std::optional<std::pair<std::shared_ptr<core::Core>, uint64_t>> pending_;
};

// A scope whose children keep the order they are read in: 1/2, 2/3, 3/4, ...
class OrderingScope : public ImportScope {
public:
    using ImportScope::ImportScope;
    fractional::FractionalIndex nextOrder() {
        order_ = fractional::FractionalIndex::between(order_, fractional::FractionalIndex::max());
        return order_;
    }

private:
    fractional::FractionalIndex order_ = fractional::FractionalIndex::min();
};

// Conditions name inputs by their index among the machine's written inputs.
class StateMachineScope final : public OrderingScope {
public:
    explicit StateMachineScope(std::shared_ptr<core::Core> object)
        : OrderingScope(std::move(object)) {
        addRemap(inputs, {}, std::unordered_set<core::PropertyKey>{155, 168, 167, 227});
    }
    ObjectSlots inputs;
};

// Transitions name their target by its index among the layer's states.
class LayerScope final : public ImportScope {
public:
    explicit LayerScope(std::shared_ptr<core::Core> object) : ImportScope(std::move(object)) {
        addRemap(states, {}, std::unordered_set<core::PropertyKey>{151});
    }
    ObjectSlots states;
};

// The stack key of an object: kinds read the same way share one.
constexpr int layerStateStackKey = 60;
constexpr int transitionStackKey = 65;
constexpr int listenerStackKey = StateMachineListener::typeKey;
int importStackKey(const core::Core& object) {
    if (dynamic_cast<const LayerState*>(&object) != nullptr) return layerStateStackKey;
    if (dynamic_cast<const StateTransition*>(&object) != nullptr) return transitionStackKey;
    if (dynamic_cast<const StateMachineListener*>(&object) != nullptr) return listenerStackKey;
    return object.coreType();
}

// The import stack: the latest scope of each kind and the remaps offered
// the properties being read, in the order their scopes were made.
class ImportStack {
public:
    template <class T>
    T* latest(int key) const {
        auto found = scopes_.find(key);
        return found == scopes_.end() ? nullptr : dynamic_cast<T*>(found->second.get());
    }
    // A new object of a kind ends the scope of the previous one.
    void endScope(int key) {
        auto found = scopes_.find(key);
        if (found == scopes_.end()) return;
        for (const auto& remap : found->second->remaps()) {
            auto active = std::find(active_.begin(), active_.end(), remap.get());
            if (active != active_.end()) active_.erase(active);
        }
        found->second->resolveOnce();
        scopes_.erase(found);
    }
    void makeLatest(const std::shared_ptr<core::Core>& object) {
        const int key = importStackKey(*object);
        // Never leave a replaced scope's remaps in the active list.
        endScope(key);
        std::unique_ptr<ImportScope> scope;
        if (dynamic_cast<Backboard*>(object.get()) != nullptr) {
            scope = std::make_unique<BackboardScope>(object);
        } else if (dynamic_cast<Artboard*>(object.get()) != nullptr) {
            scope = std::make_unique<ArtboardScope>(object);
        } else if (key == LinearAnimation::typeKey || key == KeyedObject::typeKey ||
                   key == KeyedProperty::typeKey) {
            scope = std::make_unique<ImportScope>(object);
        } else if (key == StateMachine::typeKey) {
            scope = std::make_unique<StateMachineScope>(object);
        } else if (key == StateMachineLayer::typeKey) {
            scope = std::make_unique<LayerScope>(object);
        } else if (key == layerStateStackKey || key == transitionStackKey ||
                   key == listenerStackKey) {
            scope = std::make_unique<OrderingScope>(object);
        }
        if (!scope) return;
        // Actions never reach back to another machine's listener.
        if (key == StateMachine::typeKey) endScope(listenerStackKey);
        if (key == layerStateStackKey || key == transitionStackKey) {
            layerComponentKey_ = key;
        } else if (key == StateMachine::typeKey || key == StateMachineLayer::typeKey) {
            layerComponentKey_ = -1;
        }
        for (const auto& remap : scope->remaps()) active_.push_back(remap.get());
        scopes_[key] = std::move(scope);
    }
    std::span<core::RuntimeRemap* const> activeRemaps() const { return active_; }
    // The state or transition read last: fire actions belong to it.
    OrderingScope* latestLayerComponent() const {
        return layerComponentKey_ < 0 ? nullptr : latest<OrderingScope>(layerComponentKey_);
    }
    // Resolves every scope still open, the backboard's (made first) first.
    void resolveAll() {
        std::vector<ImportScope*> open;
        for (const auto& [key, scope] : scopes_) open.push_back(scope.get());
        std::sort(open.begin(), open.end(),
                  [this](ImportScope* a, ImportScope* b) { return order(*a) < order(*b); });
        for (ImportScope* scope : open) scope->resolveOnce();
    }

private:
    std::size_t order(const ImportScope& scope) const {
        if (scope.remaps().empty()) return active_.size();
        return static_cast<std::size_t>(
            std::find(active_.begin(), active_.end(), scope.remaps().front().get()) -
            active_.begin());
    }
    std::unordered_map<int, std::unique_ptr<ImportScope>> scopes_;
    std::vector<core::RuntimeRemap*> active_;
    int layerComponentKey_ = -1;
};

// Images, text styles and audio events store a file-asset index that only
// the backboard's importer turns into a document id: without one on the
// stack they are left out.
bool registerWithImporter(const ImportStack& stack) {
    return stack.latest<BackboardScope>(Backboard::typeKey) != nullptr;
}

bool asksImporterRegistration(const core::Core& object) {
    return dynamic_cast<const Image*>(&object) != nullptr ||
           dynamic_cast<const TextStyle*>(&object) != nullptr ||
           dynamic_cast<const AudioEvent*>(&object) != nullptr;
}

// Attaches the object to the latest object it belongs to; false when there
// is none, and the object is then left out.
bool attachImported(ImportStack& stack, const std::shared_ptr<core::Core>& object,
                    core::CoreContext& destination) {
    core::Core* raw = object.get();
    if (dynamic_cast<Artboard*>(raw) != nullptr) {
        if (auto* backboard = stack.latest<BackboardScope>(Backboard::typeKey)) {
            backboard->artboards.push_back(object);
        }
        return true;
    }
    if (auto* animation = dynamic_cast<LinearAnimation*>(raw)) {
        auto* artboard = stack.latest<ArtboardScope>(Artboard::typeKey);
        if (artboard == nullptr) return false;
        animation->setArtboardId(artboard->object()->id());
        artboard->animations.push_back(object);
        return true;
    }
    if (auto* machine = dynamic_cast<StateMachine*>(raw)) {
        auto* artboard = stack.latest<ArtboardScope>(Artboard::typeKey);
        if (artboard == nullptr) return false;
        machine->setArtboardId(artboard->object()->id());
        artboard->stateMachines.push_back(object);
        return true;
    }
    if (auto* component = dynamic_cast<StateMachineComponent*>(raw)) {
        auto* machine = stack.latest<StateMachineScope>(StateMachine::typeKey);
        if (machine == nullptr) return false;
        component->setMachineId(machine->object()->id());
        component->setMachineOrder(machine->nextOrder());
        if (dynamic_cast<StateMachineInput*>(raw) != nullptr) machine->inputs.push_back(object);
        return true;
    }
    if (auto* state = dynamic_cast<LayerState*>(raw)) {
        auto* layer = stack.latest<LayerScope>(StateMachineLayer::typeKey);
        if (layer == nullptr) return false;
        // An animation state names a timeline of the artboard being read.
        if (dynamic_cast<AnimationState*>(raw) != nullptr &&
            stack.latest<ArtboardScope>(Artboard::typeKey) == nullptr) {
            return false;
        }
        state->setLayerId(layer->object()->id());
        layer->states.push_back(object);
        return true;
    }
    if (auto* transition = dynamic_cast<StateTransition*>(raw)) {
        auto* state = stack.latest<OrderingScope>(layerStateStackKey);
        if (state == nullptr) return false;
        transition->setStateFromId(state->object()->id());
        transition->setTransitionOrder(state->nextOrder());
        return true;
    }
    if (auto* action = dynamic_cast<StateMachineFireAction*>(raw)) {
        auto* owner = stack.latestLayerComponent();
        if (owner == nullptr) return false;
        action->setLayerComponentId(owner->object()->id());
        action->setFireOrder(owner->nextOrder());
        return true;
    }
    if (auto* action = dynamic_cast<ListenerAction*>(raw)) {
        // Its flags say whether the listener or the state or transition
        // read last owns it.
        OrderingScope* owner = action->parentKind() == ListenerActionParentKind::listener
                                   ? stack.latest<OrderingScope>(listenerStackKey)
                                   : stack.latestLayerComponent();
        if (owner == nullptr) return false;
        action->setListenerId(owner->object()->id());
        action->setOrder(owner->nextOrder());
        return true;
    }
    if (auto* inputType = dynamic_cast<ListenerInputType*>(raw)) {
        auto* listener = stack.latest<OrderingScope>(listenerStackKey);
        if (listener == nullptr) return false;
        inputType->setListenerId(listener->object()->id());
        return true;
    }
    if (auto* condition = dynamic_cast<TransitionCondition*>(raw)) {
        auto* transition = stack.latest<OrderingScope>(transitionStackKey);
        if (transition == nullptr) return false;
        condition->setTransitionId(transition->object()->id());
        condition->setConditionOrder(transition->nextOrder());
        return true;
    }
    if (auto* keyed = dynamic_cast<KeyedObject*>(raw)) {
        auto* owner = stack.latest<ImportScope>(LinearAnimation::typeKey);
        if (owner == nullptr) return false;
        keyed->setAnimationId(owner->object()->id());
        return true;
    }
    if (auto* property = dynamic_cast<KeyedProperty*>(raw)) {
        auto* owner = stack.latest<ImportScope>(KeyedObject::typeKey);
        if (owner == nullptr) return false;
        property->setKeyedObjectId(owner->object()->id());
        return true;
    }
    if (auto* keyframe = dynamic_cast<KeyFrame*>(raw)) {
        auto* owner = stack.latest<ImportScope>(KeyedProperty::typeKey);
        if (owner == nullptr) return false;
        keyframe->setKeyedPropertyId(owner->object()->id());
        return true;
    }
    if (auto* fileAsset = dynamic_cast<FileAsset*>(raw)) {
        auto* backboard = stack.latest<BackboardScope>(Backboard::typeKey);
        if (backboard == nullptr) return false;
        // References to a file asset the document has already resolve to it.
        if (auto existing = existingFileAsset(destination, *fileAsset)) {
            backboard->fileAssets.push_back(existing);
            return false;
        }
        backboard->fileAssets.push_back(object);
        return true;
    }
    if (auto* contents = dynamic_cast<FileAssetContents*>(raw)) {
        auto* backboard = stack.latest<BackboardScope>(Backboard::typeKey);
        if (backboard == nullptr || backboard->fileAssets.empty()) return false;
        contents->setAssetId(backboard->fileAssets.back()->id());
        return true;
    }
    if (asksImporterRegistration(*raw) && !registerWithImporter(stack)) return false;
    if (dynamic_cast<Component*>(raw) != nullptr ||
        dynamic_cast<KeyFrameInterpolator*>(raw) != nullptr) {
        auto* artboard = stack.latest<ArtboardScope>(Artboard::typeKey);
        if (artboard == nullptr) return false;
        artboard->objects.push_back(object);
        return true;
    }
    return true;
}

int importDepth = 0;

// Counts nested imports for as long as one runs, however it ends.
class ImportDepth {
public:
    ImportDepth() { ++importDepth; }
    ~ImportDepth() { --importDepth; }
    ImportDepth(const ImportDepth&) = delete;
    ImportDepth& operator=(const ImportDepth&) = delete;
};

}  // namespace

bool isRuntimeImporting() {
    return importDepth > 0;
}

namespace {
class UnsupportedImporter final : public RuntimeImporter {
public:
    using RuntimeImporter::RuntimeImporter;
    bool import(std::span<const uint8_t>) override { return false; }
};
}  // namespace

RuntimeImporter::RuntimeImporter(core::CoreContext& context) : context_(context) {}

std::unique_ptr<RuntimeImporter> RuntimeImporter::makeRightVersion(core::CoreContext& context,
                                                                   std::span<const uint8_t> bytes) {
    native::BinaryReader reader(bytes);
    const RuntimeHeader header = RuntimeHeader::read(reader);
    switch (header.version.major) {
        case 7:
            return std::make_unique<RuntimeImporterV7>(context);
        case 6:
            return std::make_unique<RuntimeImporterV6>(context);
        default:
            return std::make_unique<UnsupportedImporter>(context);
    }
}

void RuntimeImporter::add(const std::shared_ptr<core::Core>& object) {
    context_.addObject(object);
    importedObjects_.push_back(object);
}

void RuntimeImporter::rollBack() {
    for (auto it = importedObjects_.rbegin(); it != importedObjects_.rend(); ++it) {
        context_.removeObject(**it);
    }
    importedObjects_.clear();
}

template <class F>
void RuntimeImporter::guarded(native::BinaryReader& reader, F&& read) {
    importedObjects_.clear();
    record_ = 0;
    recordType_ = -1;
    std::size_t recordStart = reader.readIndex();
    try {
        context_.batchSync([&] { read(recordStart); });
    } catch (const std::exception& error) {
        rollBack();
        std::string where =
            "at byte " + std::to_string(recordStart) + " (record " + std::to_string(record_);
        if (recordType_ >= 0) where += ", type " + std::to_string(recordType_);
        throw RuntimeImportError(std::string(error.what()) + " " + where + ")", recordStart,
                                 record_);
    }
}

RuntimeImporterV7::RuntimeImporterV7(core::CoreContext& context, Options options)
    : RuntimeImporter(context), options_(std::move(options)) {}

bool RuntimeImporterV7::import(std::span<const uint8_t> bytes) {
    ImportDepth depth;
    native::BinaryReader reader(bytes);
    core::PropertyToField fieldTypes;
    if (!options_.skipHeader) {
        fieldTypes = RuntimeHeader::read(reader, RuntimeVersion{7, 0}).fieldTypes();
    }
    ImportStack stack;
    std::vector<core::RuntimeRemap*> scratch;
    ArtboardDefaultMachineCapture defaultMachine;
    std::vector<core::RuntimeRemap*> offered;
    guarded(reader, [&](std::size_t& recordStart) {
        while (!reader.isEOF()) {
            recordStart = reader.readIndex();
            ++record_;
            recordType_ = -1;
            // Offered first: the previous artboard's remaps must not take it.
            defaultMachine.clear();
            const auto active = stack.activeRemaps();
            offered.assign(1, &defaultMachine);
            offered.insert(offered.end(), active.begin(), active.end());
            auto object = readImportedRecord(context_, reader, fieldTypes, offered, scratch);
            if (!object) {
                // An unknown type still takes its index among the artboard's objects.
                if (auto* artboard = stack.latest<ArtboardScope>(Artboard::typeKey)) {
                    artboard->objects.push_back(nullptr);
                }
                continue;
            }
            recordType_ = object->coreType();
            if (recordType_ == Artboard::typeKey) artboardRecordStarts_.push_back(recordStart);
            // A new object of a kind ends the previous one's scope.
            stack.makeLatest(object);
            if (recordType_ == Artboard::typeKey) {
                if (auto* artboard = stack.latest<ArtboardScope>(Artboard::typeKey)) {
                    defaultMachine.handTo(*artboard);
                }
            }
            if (attachImported(stack, object, context_) && !options_.skipTypes.contains(recordType_)) {
                add(object);
            }
        }
        recordStart = reader.readIndex();
        stack.resolveAll();
    });
    return true;
}

bool RuntimeImporterV6::import(std::span<const uint8_t> bytes) {
    native::BinaryReader reader(bytes);
    const core::PropertyToField fieldTypes =
        RuntimeHeader::read(reader, RuntimeVersion{6, 0}).fieldTypes();
    // The fewest bytes each counted item takes: a record is at least its type
    // key and closing 0, and animations, keyed objects and keyed properties
    // are followed by a count of their own.
    constexpr uint64_t minRecord = 2;
    constexpr uint64_t minArtboard = 1;
    constexpr uint64_t minParent = 3;
    guarded(reader, [&](std::size_t& recordStart) {
        // Inside an artboard every id is an index into its object list,
        // animations' included.
        std::span<core::RuntimeRemap* const> remaps;
        std::vector<core::RuntimeRemap*> scratch;
        auto read = [&]() {
            recordStart = reader.readIndex();
            ++record_;
            return readImportedRecord(context_, reader, fieldTypes, remaps, scratch);
        };
        auto backboard = std::dynamic_pointer_cast<Backboard>(read());
        if (!backboard) {
            throw KavoFormatErrorException("expected first object to be a Backboard");
        }
        add(backboard);
        const uint64_t artboardCount =
            core::readBoundedCount(reader, minArtboard, "Artboard count");
        for (uint64_t a = 0; a < artboardCount; ++a) {
            ObjectSlots objects;
            RuntimeIdRemap remap(objects, {}, std::nullopt);
            core::RuntimeRemap* artboardRemaps[] = {&remap};
            remaps = artboardRemaps;
            const uint64_t objectCount = core::readBoundedCount(reader, minRecord, "Object count");
            objects.reserve(objectCount);
            for (uint64_t i = 0; i < objectCount; ++i) {
                auto object = read();
                objects.push_back(object);
                if (object) add(object);
            }
            auto artboard =
                objects.empty() ? nullptr : std::dynamic_pointer_cast<Artboard>(objects.front());
            if (!artboard) {
                throw KavoFormatErrorException(
                    "expected first object in the artboard list to be the artboard itself");
            }
            // Children of a record of an unknown or misplaced type are read
            // and left out with it.
            const uint64_t animationCount =
                core::readBoundedCount(reader, minParent, "Animation count");
            for (uint64_t n = 0; n < animationCount; ++n) {
                auto animation = std::dynamic_pointer_cast<LinearAnimation>(read());
                if (animation) {
                    add(animation);
                    animation->setArtboardId(artboard->id());
                }
                const uint64_t keyedCount =
                    core::readBoundedCount(reader, minParent, "Keyed object count");
                for (uint64_t k = 0; k < keyedCount; ++k) {
                    auto keyed = animation ? std::dynamic_pointer_cast<KeyedObject>(read())
                                           : (read(), nullptr);
                    if (keyed) {
                        add(keyed);
                        keyed->setAnimationId(animation->id());
                    }
                    const uint64_t propertyCount =
                        core::readBoundedCount(reader, minParent, "Keyed property count");
                    for (uint64_t p = 0; p < propertyCount; ++p) {
                        auto property = keyed ? std::dynamic_pointer_cast<KeyedProperty>(read())
                                              : (read(), nullptr);
                        if (property) {
                            add(property);
                            property->setKeyedObjectId(keyed->id());
                        }
                        const uint64_t frameCount =
                            core::readBoundedCount(reader, minRecord, "Keyframe count");
                        for (uint64_t f = 0; f < frameCount; ++f) {
                            auto keyframe = std::dynamic_pointer_cast<KeyFrame>(read());
                            if (keyframe && property) {
                                add(keyframe);
                                keyframe->setKeyedPropertyId(property->id());
                            }
                        }
                    }
                }
            }
            remap.resolve();
            remaps = {};
            parentImportedOrphans(objects, artboard->id());
        }
        recordStart = reader.readIndex();
    });
    return true;
}

}  // namespace kavo::model
