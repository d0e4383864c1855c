// Dates of the suite: signed 32-bit day numbers. Day 0 is 28 December 1800, so that
// 1 January 1960 is day 58077 and a day number divisible by 7 is a Sunday; 0 stands
// for "no date" in the records. Conversions are exact for every day number a Long
// can hold (proleptic Gregorian calendar).
#pragma once

#include <optional>
#include <string>

#include "runtime/base/types.h"

namespace kvt {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

inline constexpr Date kDay1960 = 58077;  // 1 January 1960

bool validCalendarDate(int year, int month, int day);
int daysInMonth(int year, int month);
// Day number of a calendar date; nullopt when the date is not valid or its day
// number does not fit a Long.
std::optional<Date> dayNumber(int year, int month, int day);
CalendarDate calendarDate(Date day);
// 0 = Sunday .. 6 = Saturday.
int weekday(Date day);

// ISO form yyyy-mm-dd, and its parse (nullopt when malformed or not a valid date).
std::string isoDate(Date day);
std::optional<Date> parseIsoDate(std::string_view text);

}  // namespace kvt
