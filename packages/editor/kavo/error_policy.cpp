#include "editor/kavo/error_policy.hpp"

#include <filesystem>
#include <iostream>
#include <ios>

#include "editor/kavo/kavo_exception.hpp"
#include "kavo_api/api/api_exception.hpp"
#include "utilities/logging/error_info.hpp"
#include "utilities/logging/error_logger.hpp"

namespace kavo::editor {

namespace {

ErrorPolicy* installedPolicy = nullptr;

template <class T>
const T* errorAs(const std::exception_ptr& error) {
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const T& e) {
        return &e;
    } catch (...) {
    }
    return nullptr;
}

utilities::ErrorInfo policyErrorInfo(const std::exception_ptr& error) {
    return utilities::ErrorInfo::fromExceptionPtr(error);
}

}  // namespace

bool ErrorPolicy::isIoError(const std::exception_ptr& error) {
    return errorAs<api::IOException>(error) != nullptr ||
           errorAs<api::WebSocketChannelException>(error) != nullptr ||
           errorAs<std::filesystem::filesystem_error>(error) != nullptr ||
           errorAs<std::ios_base::failure>(error) != nullptr;
}

bool ErrorPolicy::isUnauthorized(const std::exception_ptr& error) {
    const auto* api = errorAs<api::ApiException>(error);
    return api != nullptr && api->statusCode() == 401;
}

bool ErrorPolicy::isCatastrophic(const std::exception_ptr& error) {
    if (const auto* api = errorAs<api::ApiException>(error)) return api->catastrophic();
    if (const auto* kavo = errorAs<KavoException>(error)) return kavo->catastrophic();
    return true;
}

std::exception_ptr ErrorPolicy::errorToReport(const std::exception_ptr& error) {
    const auto* kavo = errorAs<KavoException>(error);
    return kavo != nullptr && kavo->original() ? kavo->original() : error;
}

void ErrorPolicy::reportAndMaybeShow(const std::exception_ptr& error,
                                     const std::string& stackTrace) {
    std::exception_ptr reported = errorToReport(error);
    if (actions_.report && actions_.report(reported, stackTrace) && actions_.analyticsException) {
        actions_.analyticsException(policyErrorInfo(reported).description);
    }
    if (isCatastrophic(error) && actions_.setCatastrophe) actions_.setCatastrophe(error);
}

void ErrorPolicy::handle(std::exception_ptr error, const std::string& stackTrace) noexcept {
    try {
        if (isUnauthorized(error)) {
            if (actions_.signOut) actions_.signOut();
            return;
        }
        if (isIoError(error)) return;
        reportAndMaybeShow(error, stackTrace);
        if (errorAs<std::exception>(error) != nullptr && actions_.passOn) {
            actions_.passOn(error, stackTrace);
        }
    } catch (...) {
        // The policy's own failure must not take the process down.
        printUncaughtError(std::current_exception(), {});
    }
}

void ErrorPolicy::handleFrameworkError(std::exception_ptr error,
                                       const std::optional<std::string>& stackTrace) noexcept {
    try {
        if (isIoError(error)) return;
        if (utilities::ErrorLogger::isNetworkConnectivityError(policyErrorInfo(error))) return;
        reportAndMaybeShow(error, stackTrace.value_or(""));
    } catch (...) {
        printUncaughtError(std::current_exception(), {});
    }
    handle(error, stackTrace.value_or(""));
}

void installErrorPolicy(ErrorPolicy* policy) {
    installedPolicy = policy;
}

void handleUncaughtError(std::exception_ptr error, const std::string& stackTrace) noexcept {
    if (installedPolicy != nullptr) {
        installedPolicy->handle(std::move(error), stackTrace);
    } else {
        printUncaughtError(error, stackTrace);
    }
}

void handleFrameworkError(std::exception_ptr error) noexcept {
    if (installedPolicy != nullptr) {
        installedPolicy->handleFrameworkError(std::move(error), std::nullopt);
    } else {
        printUncaughtError(error, {});
    }
}

void printUncaughtError(const std::exception_ptr& error, const std::string& stackTrace) {
    auto info = policyErrorInfo(error);
    std::cerr << "Unhandled error: " << info.typeName << ": " << info.description << "\n";
    if (!stackTrace.empty()) std::cerr << stackTrace << "\n";
}

}  // namespace kavo::editor
