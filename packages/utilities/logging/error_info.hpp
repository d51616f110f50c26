#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kavo::utilities {

// What a log record or an error report keeps of an error: the unqualified name of its
// runtime type (how network errors are recognised) and its text form.
struct ErrorInfo {
    std::string typeName;
    std::string description;

    // From a caught exception; a what() that throws leaves the type name as description.
    static ErrorInfo from(const std::exception& error);
    // From the exception being handled (call inside a catch block).
    static ErrorInfo fromCurrentException();
    static ErrorInfo fromExceptionPtr(const std::exception_ptr& error);

    friend bool operator==(const ErrorInfo&, const ErrorInfo&) = default;
};

// The error's text form, or its type name when that cannot be produced.
std::string safeErrorDescription(const std::exception& error);

// Unqualified, demangled name of a type as std::type_info gives it ("SocketException"
// for kavo::api::SocketException).
std::string unqualifiedTypeName(const char* mangledName);

}  // namespace kavo::utilities
