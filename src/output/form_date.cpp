/*
 * Writes a date as text by a layout of percent codes, and turns a clock reading into a date.
 * form_date first settles the date into a Moment whose fields already stand in the zone to be
 * written; append_code then takes its values from that Moment alone. Weekday, day of the year and
 * epoch seconds all rest on one day count, days_from_civil. The C library supplies the local zone,
 * through mktime for dates and localtime for clock readings.
 */
#include "output/form_date.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <array>

namespace lorvane {
namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, so a leap day ends the
  // counted year. 1970-01-01 becomes year 1969 with doy 306: era 4, yoe 369, doe 135080, and 4 *
  // 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Integer division cuts toward zero; taking 399 off a negative year first makes it round down,
  // which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The fields a layout is written from.
struct Moment {
  std::int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::int32_t nanosecond = 0;
  int zone_minutes = 0;  // offset from UTC of the fields above

  std::int64_t days() const { return days_from_civil(year, month, day); }
  int weekday() const {  // 0 = Sunday
    // Day 0 was a Thursday, hence the 4. Early days can leave a negative remainder: day -5 gives
    // -1, which the next line lifts to 6, Saturday.
    const std::int64_t w = (days() + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
  }
  int day_of_year() const { return static_cast<int>(days() - days_from_civil(year, 1, 1)) + 1; }
  std::int64_t epoch_seconds() const {
    return days() * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second -
           std::int64_t{zone_minutes} * 60;
  }
};

Moment from_tm(const std::tm& tm, int zone_minutes, std::int32_t nanosecond) {
  Moment m;
  m.year = tm.tm_year + 1900;
  m.month = tm.tm_mon + 1;
  m.day = tm.tm_mday;
  m.hour = tm.tm_hour;
  m.minute = tm.tm_min;
  m.second = tm.tm_sec;
  m.nanosecond = nanosecond;
  m.zone_minutes = zone_minutes;
  return m;
}

Moment from_epoch_utc(std::int64_t seconds, std::int32_t nanosecond) {
  return from_tm(fmt::gmtime(static_cast<std::time_t>(seconds)), 0, nanosecond);
}

// The offset of the local zone at a local wall-clock time (glibc's tm_gmtoff after mktime).
struct LocalReading {
  std::int64_t epoch = 0;
  int zone_minutes = 0;
};
LocalReading read_local(const Moment& m) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(m.year - 1900);
  tm.tm_mon = m.month - 1;
  tm.tm_mday = m.day;
  tm.tm_hour = m.hour;
  tm.tm_min = m.minute;
  tm.tm_sec = m.second;
  // -1 leaves it to mktime to decide whether summer time applies; tm_gmtoff can be read only after
  // that call has filled it in.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return LocalReading{static_cast<std::int64_t>(t), static_cast<int>(tm.tm_gmtoff / 60)};
}

Moment resolve(const Date& date, bool utc) {
  Moment m;
  m.year = date.year;
  m.month = date.month;
  m.day = date.day;
  if (date.has_time) {
    m.hour = date.hour;
    m.minute = date.minute;
    m.second = date.second;
    m.nanosecond = date.nanosecond;
  }
  // A bare day is never shifted between zones: with utc it keeps its date and zone 0, so it cannot
  // slip to the day before where local time is ahead of UTC.
  if (!date.has_time) {
    if (!utc) m.zone_minutes = read_local(m).zone_minutes;
    return m;
  }
  if (date.has_zone) {
    m.zone_minutes = date.zone_minutes;
    // Conversion goes through epoch seconds: 00:30 on 5 March at +60 minutes becomes 23:30 on 4
    // March. The nanoseconds travel separately, as the epoch count holds whole seconds.
    return utc ? from_epoch_utc(m.epoch_seconds(), m.nanosecond) : m;
  }
  const LocalReading local = read_local(m);
  if (utc) return from_epoch_utc(local.epoch, m.nanosecond);
  m.zone_minutes = local.zone_minutes;
  return m;
}

// A number with leading zeros to `width`; more digits keep only the last `width`.
std::string padded(std::int64_t n, int width, char fill = '0') {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (static_cast<int>(digits.size()) > width) digits = digits.substr(digits.size() - width);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), fill);
  return n < 0 ? "-" + digits : digits;
}

// The sign is taken off before dividing, so that hours and minutes both come from the magnitude:
// -90 gives "-01:30".
std::string zone_text(int minutes, bool with_colon) {
  const int a = minutes < 0 ? -minutes : minutes;
  return (minutes < 0 ? "-" : "+") + padded(a / 60, 2) + (with_colon ? ":" : "") +
         padded(a % 60, 2);
}

// Counts the week starts met so far this year; days before the first one are in week 0. Wednesday
// 2025-03-05 is day 64, so with Sunday first wday is 3 and (63 + 7 - 3) / 7 gives week 9.
int week_of_year(const Moment& m, int first_weekday) {
  const int wday = (m.weekday() - first_weekday + 7) % 7;
  return (m.day_of_year() - 1 + 7 - wday) / 7;
}

void append_code(std::string& out, char code, const Moment& m) {
  const int hour12 = m.hour % 12 == 0 ? 12 : m.hour % 12;
  switch (code) {
    case 'Y':
      out += std::to_string(m.year);
      break;
    case 'y':
      out += padded(m.year, 2);
      break;
    case 'm':
      out += padded(m.month, 2);
      break;
    case 'd':
      out += padded(m.day, 2);
      break;
    case 'e':
      out += padded(m.day, 2, ' ');
      break;
    case 'j':
      out += padded(m.day_of_year(), 3);
      break;
    case 'H':
      out += padded(m.hour, 2);
      break;
    case 'I':
      out += padded(hour12, 2);
      break;
    case 'p':
      out += m.hour < 12 ? "AM" : "PM";
      break;
    case 'M':
      out += padded(m.minute, 2);
      break;
    case 'S':
      out += padded(m.second, 2);
      break;
    case 'f':
      out += padded(m.second, 2) + "." + padded(m.nanosecond / 1000, 6);
      break;
    case 'a':
      out += std::string(kWeekdays[m.weekday()]).substr(0, 3);
      break;
    case 'A':
      out += kWeekdays[m.weekday()];
      break;
    case 'b':
      out += std::string(kMonths[m.month - 1]).substr(0, 3);
      break;
    case 'B':
      out += kMonths[m.month - 1];
      break;
    case 'U':
      out += padded(week_of_year(m, 0), 2);
      break;
    case 'W':
      out += padded(week_of_year(m, 1), 2);
      break;
    case 'w':
      out += std::to_string(m.weekday());
      break;
    case 'u':
      out += std::to_string(m.weekday() == 0 ? 7 : m.weekday());
      break;
    case 'z':
      out += zone_text(m.zone_minutes, false);
      break;
    case 'Z':
      out += zone_text(m.zone_minutes, true);
      break;
    case 's':
      out += std::to_string(m.epoch_seconds());
      break;
    case 'F':
      append_code(out, 'Y', m), out += '-', append_code(out, 'm', m), out += '-',
          append_code(out, 'd', m);
      break;
    case 'T':
      append_code(out, 'H', m), out += ':', append_code(out, 'M', m), out += ':',
          append_code(out, 'S', m);
      break;
    case 'c':
      append_code(out, 'F', m), out += 'T', append_code(out, 'T', m), append_code(out, 'Z', m);
      break;
    default:
      out += code;
      break;
  }
}

}  // namespace

std::string form_date(const Date& date, std::string_view format, FormDateOptions options) {
  // The month indexes kMonths in append_code, so a date whose month is outside 1 to 12 is replaced
  // whole by a default Date before anything is written.
  const bool valid_month = date.month >= 1 && date.month <= 12;
  const Moment m = resolve(valid_month ? date : Date{}, options.utc);
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    append_code(out, format[++i], m);
  }
  return out;
}

// The offset in force at that moment is stored with the fields, so form_date can later write the
// same instant without asking for the local zone again.
Date date_from_clock(std::time_t t, bool utc) {
  const std::tm tm = utc ? fmt::gmtime(t) : fmt::localtime(t);
  Date d;
  d.year = tm.tm_year + 1900;
  d.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
  d.day = static_cast<std::uint8_t>(tm.tm_mday);
  d.has_time = true;
  d.hour = static_cast<std::uint8_t>(tm.tm_hour);
  d.minute = static_cast<std::uint8_t>(tm.tm_min);
  d.second = static_cast<std::uint8_t>(tm.tm_sec);
  d.has_zone = true;
  d.zone_minutes = static_cast<std::int16_t>(utc ? 0 : tm.tm_gmtoff / 60);
  return d;
}

}  // namespace lorvane
