#include "core/store/core_value.hpp"

#include <sstream>

namespace kavo::core {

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
