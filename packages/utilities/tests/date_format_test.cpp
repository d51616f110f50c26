#include "utilities/formatting/date_format.hpp"

#include <QDateTime>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kavo::utilities;

class DateFormatTest : public ::testing::Test {
protected:
    const QDateTime now{QDate(2026, 6, 15), QTime(14, 30)};

    static QDateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
        return {QDate(year, month, day), QTime(hour, minute)};
    }
};

TEST_F(DateFormatTest, TodayAndYesterdayByCalendarDay) {
    EXPECT_TRUE(isToday(at(2026, 6, 15, 0, 0), now));
    EXPECT_TRUE(isToday(at(2026, 6, 15, 23, 59), now));
    EXPECT_FALSE(isToday(at(2025, 6, 15), now));
    EXPECT_TRUE(isYesterday(at(2026, 6, 14, 23, 59), now));
    EXPECT_FALSE(isYesterday(at(2026, 6, 13, 23, 59), now));
    EXPECT_FALSE(isYesterday(at(2026, 6, 15), now));
    // Across a month and a year boundary.
    EXPECT_TRUE(isYesterday(at(2025, 12, 31), at(2026, 1, 1, 0, 5)));
}

TEST_F(DateFormatTest, MonthNames) {
    EXPECT_EQ(monthName(1), "January");
    EXPECT_EQ(monthName(12), "December");
    EXPECT_EQ(shortMonthName(9), "Sep");
    for (int month : {0, 13, -1}) {
        try {
            monthName(month);
            ADD_FAILURE() << month;
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Month out of range [1..12]: " + std::to_string(month));
        }
        EXPECT_THROW(shortMonthName(month), std::out_of_range);
    }
}

TEST_F(DateFormatTest, ShortDescription) {
    EXPECT_EQ(shortDescription(at(2024, 1, 5, 18, 0)), "Jan 5, 2024");
}

TEST_F(DateFormatTest, FormatDate) {
    struct Case {
        const char* name;
        QDateTime date;
        FormatDateOptions options;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"today with time", at(2026, 6, 15, 9, 0), {.includeTime = true}, "Today"},
        {"today, date only", at(2026, 6, 15, 9, 0), {.onlyShowDate = true}, "June 15"},
        {"yesterday", at(2026, 6, 14, 9, 0), {.includeTime = true}, "Yesterday"},
        {"yesterday, date only", at(2026, 6, 14), {.onlyShowDate = true}, "June 14"},
        {"last year",
         at(2025, 3, 3, 0, 5),
         {.includeTime = true, .shortenMonthName = true},
         "Mar 3, 2025, 12:05 AM"},
        {"this year",
         at(2026, 3, 3, 0, 5),
         {.includeTime = true, .shortenMonthName = true},
         "Mar 3, 12:05 AM"},
        {"noon", at(2026, 2, 1, 12, 0), {.includeTime = true}, "February 1, 12:00 PM"},
        {"evening", at(2026, 2, 1, 23, 9), {.includeTime = true}, "February 1, 11:09 PM"},
        {"morning", at(2026, 2, 1, 11, 59), {.includeTime = true}, "February 1, 11:59 AM"},
        {"future year", at(2027, 1, 2), {}, "January 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDate(c.date, c.options, now), c.expected) << c.name;
    }
}

TEST_F(DateFormatTest, InvalidDateIsAnErrorNotACrash) {
    EXPECT_THROW(formatDate(QDateTime(), {}, now), std::out_of_range);
}

TEST_F(DateFormatTest, CurrentTimeIsToday) {
    EXPECT_TRUE(isToday(QDateTime::currentDateTime()));
    EXPECT_TRUE(isYesterday(QDateTime::currentDateTime().addDays(-1)));
    EXPECT_EQ(formatDate(QDateTime::currentDateTime()), "Today");
}

}  // namespace
