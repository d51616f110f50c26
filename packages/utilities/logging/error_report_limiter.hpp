#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kavo::utilities {

// Caps how many errors one run reports: 200 in all, 5 per message key (the first 200
// characters of the message). A refused report counts toward nothing.
class ErrorReportLimiter {
public:
    static constexpr std::int64_t kMaxTotal = 200;
    static constexpr std::int64_t kMaxPerKey = 5;
    static constexpr std::size_t kKeyLength = 200;

    static ErrorReportLimiter& instance();

    bool allow(std::string_view message);

    std::int64_t total() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t, std::less<>> counts_;
    std::int64_t total_ = 0;
};

}  // namespace kavo::utilities
