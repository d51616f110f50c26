#include "utilities/formatting/date_format.hpp"

#include <QDateTime>

#include <array>
#include <stdexcept>

#include "utilities/files/numbered_names.hpp"

namespace kavo::utilities {

namespace {

constexpr std::array<const char*, 12> monthNames{"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

constexpr std::array<const char*, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::size_t monthIndex(int month) {
    if (month < 1 || month > 12) {
        throw std::out_of_range("Month out of range [1..12]: " + std::to_string(month));
    }
    return static_cast<std::size_t>(month - 1);
}

}  // namespace

bool isToday(const QDateTime& date) {
    return isToday(date, QDateTime::currentDateTime());
}

bool isToday(const QDateTime& date, const QDateTime& now) {
    return date.date() == now.date();
}

bool isYesterday(const QDateTime& date) {
    return isYesterday(date, QDateTime::currentDateTime());
}

bool isYesterday(const QDateTime& date, const QDateTime& now) {
    // The calendar day before, not 86,400 seconds back: those land two days
    // back after a short daylight-saving day.
    return date.date() == now.date().addDays(-1);
}

std::string monthName(int month) {
    return monthNames[monthIndex(month)];
}

std::string shortMonthName(int month) {
    return shortMonthNames[monthIndex(month)];
}

std::string shortDescription(const QDateTime& date) {
    const QDate day = date.date();
    return shortMonthName(day.month()) + " " + std::to_string(day.day()) + ", " +
           std::to_string(day.year());
}

std::string formatDate(const QDateTime& date, FormatDateOptions options) {
    return formatDate(date, options, QDateTime::currentDateTime());
}

std::string formatDate(const QDateTime& date, FormatDateOptions options, const QDateTime& now) {
    if (!options.onlyShowDate) {
        if (isToday(date, now)) {
            return "Today";
        }
        if (isYesterday(date, now)) {
            return "Yesterday";
        }
    }
    const QDate day = date.date();
    std::string text =
        options.shortenMonthName ? shortMonthName(day.month()) : monthName(day.month());
    text += " " + std::to_string(day.day());
    if (day.year() < now.date().year()) {
        text += ", " + std::to_string(day.year());
    }
    if (options.includeTime) {
        const QTime time = date.time();
        const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        text += ", " + std::to_string(hour) + ":" + padZeros(time.minute()) +
                (time.hour() < 12 ? " AM" : " PM");
    }
    return text;
}

}  // namespace kavo::utilities
