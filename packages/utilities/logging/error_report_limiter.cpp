#include "utilities/logging/error_report_limiter.hpp"

namespace kavo::utilities {

ErrorReportLimiter& ErrorReportLimiter::instance() {
    static ErrorReportLimiter limiter;
    return limiter;
}

bool ErrorReportLimiter::allow(std::string_view message) {
    std::lock_guard lock(mutex_);
    if (total_ >= kMaxTotal) return false;
    const std::string_view key = message.substr(0, kKeyLength);
    auto found = counts_.find(key);
    if (found == counts_.end()) found = counts_.emplace(std::string(key), 0).first;
    if (found->second >= kMaxPerKey) return false;
    ++found->second;
    ++total_;
    return true;
}

std::int64_t ErrorReportLimiter::total() const {
    std::lock_guard lock(mutex_);
    return total_;
}

}  // namespace kavo::utilities
