#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace kavo::editor {

// What the policy does with an error; each action is filled in at start-up (tests record).
struct ErrorPolicyActions {
    // Sign the user out and show the sign-in view.
    std::function<void()> signOut{};
    // Telemetry report of the error; true when it went out (the limiter let it through).
    std::function<bool(std::exception_ptr error, const std::string& stackTrace)> report{};
    std::function<void(const std::string& description)> analyticsException{};
    std::function<void(std::exception_ptr error)> setCatastrophe{};
    // The process's default handler for uncaught errors: prints, the program goes on.
    std::function<void(std::exception_ptr error, const std::string& stackTrace)> passOn{};
};

// The one policy for every error nobody else handled: sign out on 401, ignore I/O
// errors, otherwise report, maybe show the catastrophe screen, and pass it on.
class ErrorPolicy {
public:
    explicit ErrorPolicy(ErrorPolicyActions actions) : actions_(std::move(actions)) {}

    // The top-level handler. Never throws.
    void handle(std::exception_ptr error, const std::string& stackTrace) noexcept;
    // Errors the view layer caught while building, laying out or painting. Never throws.
    void handleFrameworkError(std::exception_ptr error,
                              const std::optional<std::string>& stackTrace) noexcept;

    // File, socket, HTTP transport and web-socket channel errors.
    static bool isIoError(const std::exception_ptr& error);
    static bool isUnauthorized(const std::exception_ptr& error);
    // False only for an ApiException or KavoException whose catastrophic flag is false.
    static bool isCatastrophic(const std::exception_ptr& error);
    // The original error of a KavoException that wraps one, else the error itself.
    static std::exception_ptr errorToReport(const std::exception_ptr& error);

private:
    void reportAndMaybeShow(const std::exception_ptr& error, const std::string& stackTrace);

    ErrorPolicyActions actions_;
};

// The process-wide policy every guarded callback hands its errors to. Without one installed
// an error is printed to stderr.
void installErrorPolicy(ErrorPolicy* policy);
void handleUncaughtError(std::exception_ptr error, const std::string& stackTrace = {}) noexcept;
void handleFrameworkError(std::exception_ptr error) noexcept;

// Runs fn, handing anything it throws to the installed policy: for callbacks of timers,
// network answers and other event handlers, so no error escapes into the event loop.
template <class F>
void guarded(F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
}

// Prints an error the way the default handler does.
void printUncaughtError(const std::exception_ptr& error, const std::string& stackTrace);

}  // namespace kavo::editor
