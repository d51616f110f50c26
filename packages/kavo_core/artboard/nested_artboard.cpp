#include "kavo_core/artboard/nested_artboard.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "kavo_core/artboard/component_origin.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"

namespace kavo::model {

namespace {

struct NestingWalk {
    const Artboard& host;
    KavoFile& file;
    // Height of the nesting below each artboard already walked.
    std::unordered_map<const Artboard*, int> heights;
    std::unordered_set<const Artboard*> onPath;

    // The height of the nesting below `artboard`, or -1 when it reaches the
    // host, loops, or is taller than `room`.
    int height(const Artboard& artboard, int room) {
        if (&artboard == &host || onPath.contains(&artboard) || room < 0) return -1;
        if (const auto known = heights.find(&artboard); known != heights.end()) {
            return known->second <= room ? known->second : -1;
        }
        onPath.insert(&artboard);
        int result = 0;
        for (const auto& member : artboard.artboardHosts().members()) {
            const auto* nested = dynamic_cast<const NestedArtboard*>(member.get());
            if (nested == nullptr || nested->artboardId() == core::Id()) continue;
            auto source =
                std::dynamic_pointer_cast<Artboard>(file.artboardResolver(nested->artboardId()));
            if (!source) continue;
            const int below = height(*source, room - 1);
            if (below < 0) {
                result = -1;
                break;
            }
            result = std::max(result, below + 1);
        }
        onPath.erase(&artboard);
        if (result < 0) return -1;
        heights.emplace(&artboard, result);
        return result <= room ? result : -1;
    }
};

ViewModelInstance* asViewModelInstance(Component& child) {
    return dynamic_cast<ViewModelInstance*>(&child);
}

}  // namespace

NestedArtboard::NestedArtboard() = default;

NestedArtboard::~NestedArtboard() = default;

// ---- Source ----

Artboard* NestedArtboard::editTimeArtboard() const {
    return static_cast<Artboard*>(editTimeArtboard_.lock().get());
}

bool NestedArtboard::nestsWithoutEnd(const Artboard& host, const core::Id& sourceId) {
    if (sourceId == host.id()) return true;
    KavoFile* file = host.document();
    if (file == nullptr) return false;
    auto source = std::dynamic_pointer_cast<Artboard>(file->artboardResolver(sourceId));
    if (!source) return false;
    NestingWalk walk{host, *file, {}, {}};
    // The source itself is one level below the host.
    return walk.height(*source, maxNestingDepth - 1) < 0;
}

void NestedArtboard::artboardIdBound(std::optional<core::Id> value) {
    if (value) {
        if (*value == artboardId()) return;
        // A bound source that leads back to its host would mount without end.
        if (const Artboard* host = artboard(); host != nullptr && nestsWithoutEnd(*host, *value)) {
            return;
        }
    }
    isArtboardIdBound_ = value.has_value();
    artboardIdBind(std::move(value));
}

void NestedArtboard::setEditTimeArtboard(const std::shared_ptr<Artboard>& next) {
    auto current = editTimeArtboard_.lock();
    if (current == next) return;
    if (!onSourceRemoved_) {
        onSourceRemoved_ =
            core::makeRemovedCallback([weak = std::weak_ptr<core::Core>(weak_from_this())] {
                auto self = std::static_pointer_cast<NestedArtboard>(weak.lock());
                // Replayed changes carry the id themselves.
                if (!self || self->isApplyingJournalEntry()) return;
                self->setArtboardId(core::Id());
            });
    }
    if (current) current->cancelWhenRemoved(onSourceRemoved_);
    if (next) next->whenRemoved(onSourceRemoved_);
    editTimeArtboard_ = next;
    KavoFile* file = document();
    if (next && file != nullptr) {
        if (isArtboardIdBound_) {
            if (file->host().requestMountedArtboardUpdate) {
                file->host().requestMountedArtboardUpdate(*this);
            }
        } else {
            file->requestRuntimeRegeneration(false);
        }
    }
    // The bound path follows the effective id; the stored one stays.
    if (!isArtboardIdBound_) setArtboardId(next ? next->id() : core::Id());
    if (artboardId() == core::Id()) disposeMountedArtboard(0);
    markRebuildDependencies();
}

void NestedArtboard::artboardIdChanged(const core::Id& /*from*/, const core::Id& to) {
    disposeStatefulInstance();
    KavoFile* file = document();
    setEditTimeArtboard(file != nullptr
                            ? std::dynamic_pointer_cast<Artboard>(file->artboardResolver(to))
                            : nullptr);
    if (auto stateful = findStatefulInstance(true)) activeInstance_ = stateful;
    bindMountedMainInstance();
}

// ---- Host ----

void NestedArtboard::hostArtboard(int /*index*/, std::unique_ptr<RuntimeMountedArtboard> mounted) {
    if (!mounted && !mounted_) return;
    mounted_ = std::move(mounted);
    if (mounted_) mounted_->addedToHost();
    mountedArtboardChanged();
    updateWorldTransform();
    if (mounted_) mounted_->setRenderOpacity(renderOpacity());
    internalDataContext(parentDataContext_, true);
    addDirt(ComponentDirt::paint);
    markBoundsChanged();
}

void NestedArtboard::mountedArtboardChanged() {
    bindMountedMainInstance();
}

void NestedArtboard::unbindHostedArtboard(int /*index*/) {
    if (!parentDataContext_ || !mounted_) return;
    if (activeViewModelInstance() == nullptr && statefulViewModelInstance() == nullptr) {
        mounted_->unbind();
    } else {
        internalDataContext(nullptr);
    }
}

void NestedArtboard::updateDataBinds() {
    if (!mounted_ || isPaused() || isCollapsed()) return;
    mounted_->updateDataBinds();
}

void NestedArtboard::internalDataContext(const std::shared_ptr<DataContext>& context, bool force) {
    if (context == parentDataContext_ && !force) return;
    parentDataContext_ = context;
    if (!mounted_) return;
    if (findStatefulInstance(false)) {
        bindMountedMainInstance();
    } else if (parentDataContext_) {
        // Finding the instance at the bind path belongs to data binding; until
        // then the mounted artboard resolves against the context itself.
        mounted_->bindDataContext(parentDataContext_);
    }
}

void NestedArtboard::relinkDataContext() {
    if (!mounted_ || isStateful()) return;
    if (parentDataContext_) mounted_->bindDataContext(parentDataContext_);
}

void NestedArtboard::clearDataContext() {
    if (!parentDataContext_) return;
    parentDataContext_.reset();
    if (!mounted_) return;
    if (activeViewModelInstance() == nullptr && statefulViewModelInstance() == nullptr) {
        mounted_->clearDataContext();
    } else {
        bindMountedMainInstance();
    }
}

// ---- Clock and advance ----

double NestedArtboard::localSeconds(double seconds) {
    const double speedValue = speed();
    // A negative or not-a-number speed plays forwards at normal rate.
    const double factor = speedValue >= 0 ? speedValue : 1;
    const double scaled = seconds * factor;
    const double quantizeValue = quantize();
    if (!(quantizeValue >= 0)) return scaled;
    quantizeRemainder_ += scaled;
    const double frame = 1 / quantizeValue;
    if (quantizeRemainder_ > frame) {
        const double whole = std::floor(quantizeRemainder_ / frame) * frame;
        quantizeRemainder_ -= whole;
        return whole;
    }
    return 0;
}

bool NestedArtboard::advanceComponent(int flags, double seconds) {
    if (!mounted_ || isCollapsed() || isPaused()) return false;
    const double local = localSeconds(seconds);
    const bool newFrame = (flags & AdvanceFlags::newFrame) != 0;
    // Waiting for the next quantized frame still counts as playing.
    if (local == 0 && quantize() >= 0 && newFrame) return true;
    const bool advanceAll = (flags & AdvanceFlags::advanceNested) != 0;
    bool keepsPlaying = false;
    // A copy: an animation may change the list while it plays.
    const auto animations = activeAnimations();
    for (NestedPlayback* animation : animations) {
        if (!mounted_) break;
        if (advanceAll) {
            if (animation->advanceNested(*mounted_, newFrame, local)) keepsPlaying = true;
        } else if (animation->isRemap()) {
            animation->advanceNested(*mounted_, newFrame, local);
        }
    }
    if (!advanceAll) keepsPlaying = false;
    if (!mounted_) return keepsPlaying;
    if (mounted_->advance(flags, local) || mounted_->hasComponentDirt()) {
        addDirt(ComponentDirt::components);
        return true;
    }
    return keepsPlaying;
}

void NestedArtboard::update(int64_t dirt) {
    NestedArtboardBase::update(dirt);
    if (!mounted_) return;
    if ((dirt & ComponentDirt::worldTransform) != 0) mounted_->setRenderOpacity(renderOpacity());
    if ((dirt & ComponentDirt::components) != 0) {
        mounted_->updatePass();
    } else if (isPaused() && mounted_->hasComponentDirt()) {
        // Not advanced while paused, yet it follows edits and bindings.
        mounted_->updatePass();
    }
}

void NestedArtboard::updateWorldTransform(bool notify) {
    NestedArtboardBase::updateWorldTransform(false);
    updateMountedTransform();
    if (notify) notifyChangeWorldTransform();
}

void NestedArtboard::updateMountedTransform() {
    if (mounted_) mounted_->setTransform(worldTransform());
}

std::optional<native::Vec2D> NestedArtboard::worldToLocal(const native::Vec2D& point) const {
    if (!mounted_) return std::nullopt;
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, worldTransform())) return std::nullopt;
    return inverse * point;
}

native::Vec2D NestedArtboard::measure(double width, double height) const {
    native::AABB box;
    if (mounted_) {
        box = mounted_->bounds();
    } else if (const Artboard* source = sourceArtboardCore()) {
        box = native::AABB(0, 0, source->width(), source->height());
    } else {
        return {width, height};
    }
    return {box.width() * scaleX(), box.height() * scaleY()};
}

// ---- Origin override ----

ComponentOrigin* NestedArtboard::originOverride() const {
    return static_cast<ComponentOrigin*>(originOverride_.lock().get());
}

void NestedArtboard::registerOriginOverride(ComponentOrigin& origin) {
    originOverride_ = std::static_pointer_cast<Component>(origin.shared_from_this());
    applyOriginOverride();
}

void NestedArtboard::unregisterOriginOverride(ComponentOrigin& origin) {
    if (originOverride() != &origin) return;
    originOverride_.reset();
    applyOriginOverride();
}

void NestedArtboard::applyOriginOverride() {
    if (!mounted_) return;
    if (const ComponentOrigin* origin = originOverride()) {
        mounted_->applyOriginOverride(origin->originX(), origin->originY());
    } else {
        mounted_->clearOriginOverride();
    }
    markTransformDirty();
}

// ---- Nested animations ----

const std::vector<NestedPlayback*>& NestedArtboard::activeAnimations() const {
    activeCache_.clear();
    // A bound source plays what the runtime mirror gives it.
    if (isArtboardIdBound_) return activeCache_;
    for (const auto& weak : nestedAnimations_) {
        if (auto animation = weak.lock()) {
            activeCache_.push_back(dynamic_cast<NestedPlayback*>(animation.get()));
        }
    }
    return activeCache_;
}

bool NestedArtboard::hasNestedStateMachine() const {
    const auto& animations = activeAnimations();
    return std::any_of(animations.begin(), animations.end(),
                       [](const NestedPlayback* each) { return each->isStateMachine(); });
}

void NestedArtboard::sortNestedAnimations() {
    std::erase_if(nestedAnimations_, [](const auto& weak) { return weak.expired(); });
    std::vector<std::weak_ptr<Component>> sorted;
    for (Component* child : children()) {
        const auto found =
            std::find_if(nestedAnimations_.begin(), nestedAnimations_.end(),
                         [&](const auto& weak) { return weak.lock().get() == child; });
        if (found != nestedAnimations_.end()) sorted.push_back(*found);
    }
    nestedAnimations_ = std::move(sorted);
}

// ---- View-model instances ----

bool NestedArtboard::isStatefulSource() const {
    const Artboard* source = sourceArtboardCore();
    return isStateful() && source != nullptr && source->isComponent() &&
           source->viewModelId() != core::Id();
}

std::shared_ptr<core::Core> NestedArtboard::findStatefulInstance(bool create) {
    KavoFile* file = document();
    if (file == nullptr || !isStatefulSource()) return nullptr;
    auto viewModel = file->resolve<ViewModel>(sourceArtboardCore()->viewModelId());
    if (!viewModel) return nullptr;
    std::shared_ptr<core::Core> found;
    auto current = std::dynamic_pointer_cast<ViewModelInstance>(statefulInstance_.lock());
    if (current && current->viewModelId() == viewModel->id()) {
        found = current;
    }
    for (Component* child : children()) {
        if (found) break;
        const ViewModelInstance* instance = asViewModelInstance(*child);
        if (instance != nullptr && !instance->isOverride() &&
            instance->viewModelId() == viewModel->id()) {
            found = child->shared_from_this();
        }
    }
    // A replayed change brings the instance back itself: making one here
    // would leave two.
    if (!found && create && !file->isApplyingJournalEntry()) {
        auto defaultInstance = file->resolve<ViewModelInstance>(viewModel->defaultInstanceId());
        if (!defaultInstance) return nullptr;
        auto copy = defaultInstance->clone<ViewModelInstance>();
        if (!copy) return nullptr;
        copy->setId(core::Id());
        copy->setName(displayName() + " Instance");
        copy->setIsOverride(false);
        copy->setParentId(id());
        file->batchSync([&] { file->addObject(copy); });
        found = copy;
    }
    if (found) statefulInstance_ = found;
    return found;
}

core::Core* NestedArtboard::createStatefulViewModelInstance() {
    auto found = findStatefulInstance(true);
    if (!found) return nullptr;
    activeInstance_ = found;
    bindMountedMainInstance();
    internalDataContext(parentDataContext_, true);
    return found.get();
}

void NestedArtboard::removeStatefulViewModelInstance() {
    disposeStatefulInstance();
    internalDataContext(parentDataContext_, true);
}

void NestedArtboard::isStatefulChanged(bool /*from*/, bool to) {
    if (to) {
        createStatefulViewModelInstance();
    } else {
        removeStatefulViewModelInstance();
    }
}

void NestedArtboard::bindMountedMainInstance() {
    if (!mounted_) return;
    auto main = activeInstance_.lock();
    if (!main) main = statefulInstance_.lock();
    if (!main) return;
    if (KavoFile* file = document();
        file != nullptr && file->host().requestMountedViewModelUpdateAtIndex) {
        file->host().requestMountedViewModelUpdateAtIndex(*this, 0);
    }
    mounted_->bindInstances({main});
}

void NestedArtboard::disposeActiveInstance() {
    auto active = activeInstance_.lock();
    activeInstance_.reset();
    if (active && active != statefulInstance_.lock()) removeInstanceFromDocument(active);
}

void NestedArtboard::disposeStatefulInstance() {
    disposeActiveInstance();
    auto old = statefulInstance_.lock();
    statefulInstance_.reset();
    removeInstanceFromDocument(old);
}

void NestedArtboard::removeInstanceFromDocument(const std::shared_ptr<core::Core>& instance) {
    KavoFile* file = document();
    // Replayed changes remove it themselves.
    if (!instance || file == nullptr || file->isApplyingJournalEntry()) return;
    if (file->resolve<core::Core>(instance->id()) != instance) return;
    file->batchSync([&] { instance->remove(); });
}

// ---- Lifecycle ----

void NestedArtboard::onAdded() {
    NestedArtboardBase::onAdded();
    if (KavoFile* file = document()) {
        setEditTimeArtboard(
            std::dynamic_pointer_cast<Artboard>(file->artboardResolver(artboardId())));
    }
    if (auto stateful = findStatefulInstance(true)) activeInstance_ = stateful;
}

void NestedArtboard::onRemoved() {
    if (auto current = editTimeArtboard_.lock(); current && onSourceRemoved_) {
        current->cancelWhenRemoved(onSourceRemoved_);
    }
    disposeStatefulInstance();
    NestedArtboardBase::onRemoved();
}

void NestedArtboard::dispose() {
    mounted_.reset();
    NestedArtboardBase::dispose();
}

void NestedArtboard::childAdded(Component& child) {
    NestedArtboardBase::childAdded(child);
    if (dynamic_cast<NestedPlayback*>(&child) != nullptr) {
        nestedAnimations_.push_back(std::static_pointer_cast<Component>(child.shared_from_this()));
        sortNestedAnimations();
        return;
    }
    const ViewModelInstance* instance = asViewModelInstance(child);
    if (instance == nullptr || instance->isOverride() || statefulViewModelInstance() == &child)
        return;
    disposeStatefulInstance();
    statefulInstance_ = child.shared_from_this();
    activeInstance_ = statefulInstance_;
    bindMountedMainInstance();
}

void NestedArtboard::childRemoved(Component& child) {
    NestedArtboardBase::childRemoved(child);
    std::erase_if(nestedAnimations_, [&](const auto& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == &child;
    });
    if (statefulViewModelInstance() == &child) {
        // The child is already leaving the document.
        activeInstance_.reset();
        statefulInstance_.reset();
    }
}

void NestedArtboard::sortChildren() {
    NestedArtboardBase::sortChildren();
    sortNestedAnimations();
}

void NestedArtboard::detachLinks() {
    NestedArtboardBase::detachLinks();
    editTimeArtboard_.reset();
    originOverride_.reset();
    nestedAnimations_.clear();
    activeCache_.clear();
    parentDataContext_.reset();
    statefulInstance_.reset();
    activeInstance_.reset();
}

}  // namespace kavo::model
