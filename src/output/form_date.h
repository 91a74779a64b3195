// form-date: a date written in a layout of percent codes, in the manner of strftime.
//
// Codes (letter case counts):
//   %Y year, all digits      %y year, last 2 digits    %m month 01-12       %d day 01-31
//   %e day, space-padded     %j day of the year 001    %H hour 00-23        %I hour 01-12
//   %p AM or PM              %M minute 00-59           %S second 00-59      %f seconds with six
//   %a Mon  %A Monday        %b Jan  %B January         decimals (05.250000)
//   %U week of the year, weeks starting on Sunday 00-53; %W the same with Monday
//   %w weekday 0-6 (Sunday 0); %u weekday 1-7 (Monday 1)
//   %z zone +0100            %Z zone +01:00             %s seconds since 1970-01-01 UTC
//   %c RFC 3339 stamp (2025-03-05T09:07:00+01:00)      %F %Y-%m-%d          %T %H:%M:%S
// Any other character after % stands for itself (%% gives %). A padded number that has more
// digits than its width keeps its last digits.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "store/value.h"

namespace lorvane {

struct FormDateOptions {
  bool utc = false;  // convert to zone 0 first
};

// A date without a time of day is taken as 00:00:00 (local zone, or zone 0 with utc). A date
// with a time and no zone is local time.
std::string form_date(const Date& date, std::string_view format, FormDateOptions options = {});

// The local (or, with utc, UTC) date and time of a clock reading, as a date with a time of day
// and its zone.
Date date_from_clock(std::time_t t, bool utc = false);

}  // namespace lorvane
