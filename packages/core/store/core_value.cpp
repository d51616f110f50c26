#include "core/store/core_value.hpp"

#include <sstream>

#include "core/store/core.hpp"

namespace kavo::core {

struct CoreCallable::Binding {
    std::weak_ptr<const Core> object;
    const Core* identity;
    PropertyKey propertyKey;
    Operation operation;
};

CoreCallable::CoreCallable(const Core& object, PropertyKey propertyKey, Operation operation)
    : binding_(std::make_shared<const Binding>(
          Binding{object.weak_from_this(), &object, propertyKey, std::move(operation)})) {}

void CoreCallable::operator()(const CallbackData& data) const {
    if (binding_ == nullptr) throw ExpiredCallableError("Called an unbound callable");
    const auto object = binding_->object.lock();
    if (object == nullptr) {
        throw ExpiredCallableError("The object of callback key " +
                                   std::to_string(binding_->propertyKey) + " is gone");
    }
    // Reads hand the callable out from const objects; the object itself was
    // made mutable by its owner.
    binding_->operation(const_cast<Core&>(*object), data);
}

PropertyKey CoreCallable::propertyKey() const {
    return binding_ == nullptr ? 0 : binding_->propertyKey;
}

bool operator==(const CoreCallable& a, const CoreCallable& b) {
    if (a.binding_ == nullptr || b.binding_ == nullptr) return a.binding_ == b.binding_;
    return a.binding_->identity == b.binding_->identity &&
           a.binding_->propertyKey == b.binding_->propertyKey;
}

namespace {
struct Printer {
    std::ostringstream& out;
    void operator()(std::monostate) const { out << "null"; }
    void operator()(bool v) const { out << (v ? "true" : "false"); }
    void operator()(int64_t v) const { out << v; }
    void operator()(double v) const { out << v; }
    void operator()(const std::string& v) const { out << v; }
    void operator()(const Id& v) const { out << v.toString(); }
    void operator()(const fractional::FractionalIndex& v) const { out << v.toString(); }
    void operator()(const IdList& v) const {
        out << "[";
        for (size_t i = 0; i < v.size(); i++) out << (i ? ", " : "") << v[i].toString();
        out << "]";
    }
    void operator()(const Bytes& v) const { out << "[" << v.size() << " bytes]"; }
    void operator()(const CoreCallable& v) const { out << "callable(" << v.propertyKey() << ")"; }
    void operator()(const UintList& v) const {
        out << "[";
        for (size_t i = 0; i < v.size(); i++) out << (i ? ", " : "") << v[i];
        out << "]";
    }
};
}  // namespace

std::string toString(const CoreValue& value) {
    std::ostringstream out;
    std::visit(Printer{out}, value);
    return out.str();
}

}  // namespace kavo::core
