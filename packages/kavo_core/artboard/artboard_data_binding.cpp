#include <algorithm>

#include "core/store/scope_exit.hpp"
#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/artboard_data_state.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

namespace {

// The layout sizing style's display value: binding it can bring a collapsed
// component back, so its binds run while collapsed.
constexpr core::PropertyKey layoutDisplayValuePropertyKey = 596;

// Walks the live bind list; a change of it made from a callback stops the walk.
template <class F>
void walkLiveDataBinds(ArtboardDataState& state, F&& visit) {
    const uint64_t version = state.version;
    for (std::size_t i = 0; i < state.dataBinds.size(); ++i) {
        auto bind = state.dataBinds[i];
        visit(*bind);
        if (state.version != version) throw fractional::ConcurrentModificationError();
    }
}

template <class F>
void forEachArtboardHost(const ComponentLinks& hosts, F&& visit) {
    for (const auto& member : hosts.members()) {
        if (auto* host = dynamic_cast<ArtboardHost*>(member.get())) visit(*host);
    }
}

}  // namespace

const std::vector<std::shared_ptr<ArtboardDataBind>>& Artboard::dataBinds() const {
    return data_->dataBinds;
}

const std::shared_ptr<DataContext>& Artboard::dataContext() const {
    return data_->dataContext;
}

void Artboard::addDataBind(const std::shared_ptr<ArtboardDataBind>& bind) {
    if (!bind) return;
    if (core::Core* object = bind->bindObject()) {
        if (!data_->onBindRemoved) {
            // The hook may outlive the artboard: it holds it weakly.
            data_->onBindRemoved =
                core::makeRemovedCallback([weak = std::weak_ptr<core::Core>(weak_from_this())] {
                    auto self = std::static_pointer_cast<Artboard>(weak.lock());
                    if (!self) return;
                    const auto copy = self->data_->dataBinds;
                    for (const auto& each : copy) {
                        if (each->bindTarget() == nullptr) self->removeDataBind(*each);
                    }
                });
        }
        object->whenRemoved(data_->onBindRemoved);
    }
    data_->dataBinds.push_back(bind);
    ++data_->version;
    if (data_->dataContext && bind->isContextBind()) {
        bind->bindFromContext(*data_->dataContext);
        updateDataBind(*bind);
    }
}

void Artboard::removeDataBind(const ArtboardDataBind& bind) {
    auto& binds = data_->dataBinds;
    const auto found = std::find_if(binds.begin(), binds.end(),
                                    [&](const auto& each) { return each.get() == &bind; });
    if (found == binds.end()) return;
    binds.erase(found);
    ++data_->version;
    computeBindings();
}

void Artboard::computeBindings() {
    if (!data_->dataContext) return;
    // Held here: a bind may clear the context while it binds.
    const auto context = data_->dataContext;
    walkLiveDataBinds(*data_, [&](ArtboardDataBind& bind) {
        if (bind.isContextBind()) bind.bindFromContext(*context);
    });
    sortDataBinds();
}

void Artboard::sortDataBinds() {
    auto& binds = data_->dataBinds;
    std::size_t i = 0;
    for (std::size_t j = 0; j < binds.size(); ++j) {
        if (!binds[j]->writesToSource()) continue;
        if (i != j) std::swap(binds[i], binds[j]);
        ++i;
    }
}

bool Artboard::dataBindsActive() const {
    KavoFile* file = document();
    if (file == nullptr) return false;
    if (file->backboard().dataBindDesignActive()) return true;
    if (file->isAutoKeySuppressed() || !file->isInAnimateMode()) return false;
    const auto& controllers = data_->controllers;
    return !controllers.empty() && controllers.front()->isStateMachineController();
}

void Artboard::updateDataBinds() {
    if (!dataBindsActive()) return;
    auto restore = document()->suppressAutoKey();
    core::ScopeExit restoreAutoKey([&] { restore.restore(); });
    forEachArtboardHost(artboardHosts_, [](ArtboardHost& host) { host.updateDataBinds(); });
    // Binds added during the pass wait for the next one.
    const auto snapshot = data_->dataBinds;
    for (const auto& bind : snapshot) updateDataBind(*bind);
}

void Artboard::updateDataBind(ArtboardDataBind& bind) {
    if (const ModelObject* target = bind.bindTarget()) {
        const auto* component = dynamic_cast<const Component*>(target);
        if (component != nullptr && component->isCollapsed() &&
            bind.targetPropertyKey() != layoutDisplayValuePropertyKey) {
            return;
        }
    }
    const bool sourceToTargetFirst = (bind.bindFlags() & DataBindFlags::sourceToTargetFirst) != 0;
    if (!sourceToTargetFirst) bind.updateSourceBinding();
    if (const int64_t dirt = bind.takeBindDirt(); dirt != 0) bind.update(dirt);
    if (sourceToTargetFirst) bind.updateSourceBinding();
}

void Artboard::dirtAllDataBinds() {
    walkLiveDataBinds(*data_, [](ArtboardDataBind& bind) { bind.addBindDirt(DataBindDirt::all); });
}

void Artboard::resetDataBindPlayback() {
    walkLiveDataBinds(*data_, [](ArtboardDataBind& bind) { bind.resetPlayback(); });
}

ArtboardDataBind* Artboard::keyFrameSourceDataBind(const core::Core& keyFrame) const {
    const auto found = data_->keyFrameSources.find(&keyFrame);
    return found == data_->keyFrameSources.end() ? nullptr : found->second.get();
}

const std::shared_ptr<ArtboardDataBind>& Artboard::addKeyFrameSourceDataBind(
    const core::Core& keyFrame, const std::shared_ptr<ArtboardDataBind>& bind) {
    data_->keyFrameSources[&keyFrame] = bind;
    return bind;
}

std::shared_ptr<ArtboardDataBind> Artboard::removeKeyFrameSourceDataBind(
    const core::Core& keyFrame) {
    const auto found = data_->keyFrameSources.find(&keyFrame);
    if (found == data_->keyFrameSources.end()) return nullptr;
    auto bind = std::move(found->second);
    data_->keyFrameSources.erase(found);
    return bind;
}

// ---- Data context ----

void Artboard::internalDataContext(const std::shared_ptr<DataContext>& context) {
    data_->dataContext = context;
    forEachArtboardHost(artboardHosts_,
                        [&](ArtboardHost& host) { host.internalDataContext(context); });
    computeBindings();
}

void Artboard::bindViewModelInstance(const std::shared_ptr<core::Core>& instance,
                                     const std::shared_ptr<DataContext>& parent) {
    internalDataContext(std::make_shared<DataContext>(instance, parent));
}

void Artboard::relinkDataContext() {
    forEachArtboardHost(artboardHosts_, [](ArtboardHost& host) { host.relinkDataContext(); });
    computeBindings();
}

void Artboard::clearDataContext() {
    data_->dataContext.reset();
    forEachArtboardHost(artboardHosts_, [](ArtboardHost& host) { host.clearDataContext(); });
}

void Artboard::unbind() {
    clearDataContext();
    walkLiveDataBinds(*data_, [](ArtboardDataBind& bind) {
        bind.unbind();
        if (ModelObject* target = bind.bindTarget()) target->resetBinded(bind.targetPropertyKey());
    });
    forEachArtboardHost(artboardHosts_, [](ArtboardHost& host) {
        for (int i = 0; i < host.hostedArtboardCount(); ++i) host.unbindHostedArtboard(i);
    });
}

bool Artboard::hasStateMachineController() const {
    return std::any_of(data_->controllers.begin(), data_->controllers.end(),
                       [](const auto& controller) { return controller->isStateMachineController(); });
}

void Artboard::addController(const std::shared_ptr<KavoAnimationController>& controller) {
    auto& controllers = data_->controllers;
    if (!controller ||
        std::find(controllers.begin(), controllers.end(), controller) != controllers.end()) {
        return;
    }
    controllers.push_back(controller);
}

void Artboard::removeController(const KavoAnimationController& controller) {
    std::erase_if(data_->controllers, [&](const auto& each) { return each.get() == &controller; });
}

}  // namespace kavo::model
