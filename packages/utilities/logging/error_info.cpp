#include "utilities/logging/error_info.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace kavo::utilities {

std::string unqualifiedTypeName(const char* mangledName) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : mangledName;
    // Drop template arguments, then the namespaces.
    if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

std::string safeErrorDescription(const std::exception& error) {
    try {
        return std::string(error.what());
    } catch (...) {
        return unqualifiedTypeName(typeid(error).name());
    }
}

ErrorInfo ErrorInfo::from(const std::exception& error) {
    return ErrorInfo{unqualifiedTypeName(typeid(error).name()), safeErrorDescription(error)};
}

ErrorInfo ErrorInfo::fromExceptionPtr(const std::exception_ptr& error) {
    if (!error) return ErrorInfo{"Null", "null"};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return from(e);
    } catch (...) {
        return ErrorInfo{"UnknownException", "unknown exception"};
    }
}

ErrorInfo ErrorInfo::fromCurrentException() {
    return fromExceptionPtr(std::current_exception());
}

}  // namespace kavo::utilities
