#pragma once

#include <string>

class QDateTime;

namespace kavo::utilities {

/// Relative dates of file lists and revision history. A date is judged by its
/// own calendar fields; "now" is the local current time unless given.
bool isToday(const QDateTime& date);
bool isToday(const QDateTime& date, const QDateTime& now);
bool isYesterday(const QDateTime& date);
bool isYesterday(const QDateTime& date, const QDateTime& now);

/// "January" ... "December"; throws std::out_of_range outside 1 to 12.
std::string monthName(int month);
/// "Jan" ... "Dec"; throws std::out_of_range outside 1 to 12.
std::string shortMonthName(int month);

/// "Jan 5, 2024".
std::string shortDescription(const QDateTime& date);

struct FormatDateOptions {
    bool includeTime = false;
    bool onlyShowDate = false;
    bool shortenMonthName = false;
};

/// "Today", "Yesterday" (unless `onlyShowDate`), else "March 3" with ", 2025"
/// for an earlier year, then ", 12:05 AM" with `includeTime`.
std::string formatDate(const QDateTime& date, FormatDateOptions options = {});
std::string formatDate(const QDateTime& date, FormatDateOptions options, const QDateTime& now);

}  // namespace kavo::utilities
