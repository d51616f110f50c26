#include "core/store/core.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <execinfo.h>

#include "core/store/core_context.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::core {

CoreContext& Core::context() const {
    CoreContext* context = nullableContext();
    if (context == nullptr) throw NullContextError("Object " + toString() + " has no context");
    return *context;
}

void Core::setContext(CoreContext* context) {
    context_ = context ? context->livenessSlot() : nullptr;
}

const std::vector<PropertyKey>& Core::idPropertyKeys() const {
    static const std::vector<PropertyKey> none;
    return none;
}

void Core::copy(const Core& /*source*/) {}

void Core::deepClean(DeepCleanCache& /*cache*/) {}

bool Core::doChangesRecord(const CorePropertyChanges& /*changes*/) {
    return true;
}

void Core::onRemoved() {
    auto callbacks = std::move(whenRemoved_);
    whenRemoved_.clear();
    for (const auto& callback : callbacks) (*callback)();
    dispose();
}

std::string Core::toString() const {
    return "Core(" + std::to_string(coreType()) + " " + id_.toString() + ")";
}

void Core::remove() {
    context().removeObject(*this);
}

bool Core::isApplyingJournalEntry() const {
    CoreContext* context = nullableContext();
    return context != nullptr && context->isApplyingJournalEntry();
}

void Core::forEachReferee(
    const std::function<void(Core& object, PropertyKey propertyKey)>& callback) const {
    CoreContext* context = nullableContext();
    if (context == nullptr) return;
    // Snapshot: a callback may change the store.
    std::vector<std::shared_ptr<Core>> objects;
    objects.reserve(context->objects().size());
    for (const auto& [id, object] : context->objects()) objects.push_back(object);
    for (const auto& object : objects) {
        for (PropertyKey key : object->idPropertyKeys()) {
            CoreValue value = context->getObjectProperty(*object, key);
            if (const Id* id = std::get_if<Id>(&value); id != nullptr && *id == id_)
                callback(*object, key);
        }
    }
}

std::vector<std::shared_ptr<Core>> Core::referees() const {
    std::vector<std::shared_ptr<Core>> result;
    forEachReferee([&](Core& object, PropertyKey) { result.push_back(object.shared_from_this()); });
    return result;
}

std::shared_ptr<Core> Core::cloneCore() const {
    CoreContext* context = nullableContext();
    if (context == nullptr) return nullptr;
    auto instance = context->makeCoreInstance(coreType());
    if (instance) instance->copy(*this);
    return instance;
}

bool Core::addTo(ListenerMap& map, PropertyKey propertyKey, const PropertyListenerRef& listener) {
    auto& listeners = map[propertyKey];
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) return false;
    listeners.push_back(listener);
    return true;
}

bool Core::removeFrom(ListenerMap& map, PropertyKey propertyKey,
                      const PropertyListenerRef& listener) {
    auto* listeners = map.find(propertyKey);
    if (listeners == nullptr) return false;
    auto it = std::find(listeners->begin(), listeners->end(), listener);
    if (it == listeners->end()) return false;
    listeners->erase(it);
    if (listeners->empty()) map.erase(propertyKey);
    return true;
}

void Core::notify(const ListenerMap& map, PropertyKey propertyKey, const CoreValue& from,
                  const CoreValue& to) {
    const auto* listeners = map.find(propertyKey);
    if (listeners == nullptr) return;
    // A copy, so that a listener that adds or removes listeners cannot
    // invalidate the iteration.
    auto snapshot = *listeners;
    for (const auto& listener : snapshot) (*listener)(from, to);
}

bool Core::addListener(PropertyKey propertyKey, const PropertyListenerRef& listener) {
    return listener && addTo(listeners_, propertyKey, listener);
}
bool Core::removeListener(PropertyKey propertyKey, const PropertyListenerRef& listener) {
    return removeFrom(listeners_, propertyKey, listener);
}
bool Core::addBoundListener(PropertyKey propertyKey, const PropertyListenerRef& listener) {
    return listener && addTo(boundListeners_, propertyKey, listener);
}
bool Core::removeBoundListener(PropertyKey propertyKey, const PropertyListenerRef& listener) {
    return removeFrom(boundListeners_, propertyKey, listener);
}
bool Core::hasListeners(PropertyKey propertyKey) const {
    return listeners_.contains(propertyKey);
}

void Core::notifyPropertyChanged(PropertyKey propertyKey, const CoreValue& from,
                                 const CoreValue& to) {
    notify(listeners_, propertyKey, from, to);
}
void Core::notifyBoundPropertyChanged(PropertyKey propertyKey, const CoreValue& from,
                                      const CoreValue& to) {
    notify(boundListeners_, propertyKey, from, to);
}

bool Core::whenRemoved(const RemovedCallbackRef& callback) {
    if (!callback ||
        std::find(whenRemoved_.begin(), whenRemoved_.end(), callback) != whenRemoved_.end()) {
        return false;
    }
    whenRemoved_.push_back(callback);
    return true;
}

bool Core::cancelWhenRemoved(const RemovedCallbackRef& callback) {
    auto it = std::find(whenRemoved_.begin(), whenRemoved_.end(), callback);
    if (it == whenRemoved_.end()) return false;
    whenRemoved_.erase(it);
    return true;
}

void Core::onPropertyChanged(PropertyKey propertyKey, const CoreValue& from, const CoreValue& to,
                             bool recordToJournal, bool sendToCoop) {
    if (CoreContext* context = nullableContext())
        context->changeProperty(*this, propertyKey, from, to, recordToJournal, sendToCoop);
    notifyPropertyChanged(propertyKey, from, to);
}

void Core::onIntPropertyChanged(PropertyKey propertyKey, int64_t from, int64_t to,
                                bool recordToJournal, bool sendToCoop) {
    if (CoreContext* context = nullableContext())
        context->changeIntProperty(*this, propertyKey, from, to, recordToJournal, sendToCoop);
    if (hasListeners(propertyKey))
        notifyPropertyChanged(propertyKey, CoreValue(from), CoreValue(to));
}

void Core::onDoublePropertyChanged(PropertyKey propertyKey, double from, double to,
                                   bool recordToJournal) {
    if (CoreContext* context = nullableContext())
        context->changeDoubleProperty(*this, propertyKey, from, to, recordToJournal, true);
    if (hasListeners(propertyKey))
        notifyPropertyChanged(propertyKey, CoreValue(from), CoreValue(to));
}

std::optional<bool> Core::isAnimating() const {
    CoreContext* context = nullableContext();
    if (context == nullptr) return std::nullopt;
    return !context->isAutoKeySuppressed() && context->isInAnimateMode();
}

void Core::onAnimatedPropertyChanged(PropertyKey propertyKey, bool autoKey, const CoreValue& from,
                                     const CoreValue& to) {
    context().changeAnimatedProperty(*this, propertyKey, autoKey);
    notifyPropertyChanged(propertyKey, from, to);
}

void Core::onAnimatedDoublePropertyChanged(PropertyKey propertyKey, bool autoKey, double from,
                                           double to) {
    context().changeAnimatedProperty(*this, propertyKey, autoKey);
    if (hasListeners(propertyKey))
        notifyPropertyChanged(propertyKey, CoreValue(from), CoreValue(to));
}

void Core::onAnimatedIntPropertyChanged(PropertyKey propertyKey, bool autoKey, int64_t from,
                                        int64_t to) {
    context().changeAnimatedProperty(*this, propertyKey, autoKey);
    if (hasListeners(propertyKey))
        notifyPropertyChanged(propertyKey, CoreValue(from), CoreValue(to));
}

void Core::onBoundPropertyChanged(PropertyKey propertyKey, const CoreValue& from,
                                  const CoreValue& to) {
    context().changeBoundProperty(*this, propertyKey);
    notifyBoundPropertyChanged(propertyKey, from, to);
}

namespace {
std::string currentStackTrace() {
    void* frames[48];
    const int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    std::string trace;
    for (int i = 0; symbols != nullptr && i < count; i++) trace += std::string(symbols[i]) + "\n";
    std::free(symbols);
    return trace;
}
}  // namespace

bool isValidDouble(double value) {
    if (!std::isnan(value)) return true;
    utilities::Logger::get("Core").log(utilities::Level::SEVERE,
                                       "trying to set invalid double value", std::nullopt,
                                       currentStackTrace());
    return false;
}

}  // namespace kavo::core
