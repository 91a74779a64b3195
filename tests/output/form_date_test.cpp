/*
 * Checks form_date code by code, then how it picks the zone: a date's own offset, the local zone
 * when it has none, or UTC when the option asks for it. LocalZone pins the process-wide TZ for the
 * length of a test, so results do not depend on the machine's setting.
 */
#include "output/form_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace lorvane {
namespace {

Date at(int y, int mo, int d, int h, int mi, int s = 0) {
  Date out;
  out.year = y;
  out.month = static_cast<std::uint8_t>(mo);
  out.day = static_cast<std::uint8_t>(d);
  out.has_time = true;
  out.hour = static_cast<std::uint8_t>(h);
  out.minute = static_cast<std::uint8_t>(mi);
  out.second = static_cast<std::uint8_t>(s);
  return out;
}

Date zoned(Date d, int minutes) {
  d.has_zone = true;
  d.zone_minutes = static_cast<std::int16_t>(minutes);
  return d;
}

// Central European time with its summer rule, spelled out so no zone database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Runs the body with the local zone set to `tz`, restoring it afterwards.
class LocalZone {
 public:
  explicit LocalZone(const char* tz) {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~LocalZone() {
    if (saved_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string saved_;
};

TEST(FormDate, Codes) {
  LocalZone zone("UTC0");
  const Date d = zoned(at(2025, 3, 5, 9, 7, 4), 60);
  Date fraction = d;
  fraction.nanosecond = 250000000;
  struct Case {
    Date date;
    const char* format;
    const char* text;
  };
  // `%j` is 31 + 28 + 5 = 064, `%s` counts up to 08:07:04 UTC because of the 60-minute offset, and
  // an unknown `%q` or a lone `%` at the end stays as written.
  const Case cases[] = {
      {d, "%Y-%m-%d %H:%M", "2025-03-05 09:07"},
      {d, "%y %e %j %S", "25  5 064 04"},
      {d, "%a %A %b %B", "Wed Wednesday Mar March"},
      {zoned(at(2025, 3, 5, 21, 7), 60), "%I:%M %p", "09:07 PM"},
      {zoned(at(2025, 3, 5, 0, 7), 60), "%I %p", "12 AM"},
      {d, "%U %W %w %u", "09 09 3 3"},
      {d, "%z %Z", "+0100 +01:00"},
      {d, "%s", "1741162024"},
      {d, "%c", "2025-03-05T09:07:04+01:00"},
      {d, "%F %T", "2025-03-05 09:07:04"},
      {fraction, "%f", "04.250000"},
      {d, "100%% %q%", "100% q%"},
      {zoned(at(12345, 1, 1, 0, 0), 0), "%Y %y", "12345 45"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_date(c.date, c.format), c.text) << c.format;
}

TEST(FormDate, ADateWithoutTimeIsMidnight) {
  LocalZone zone(kBerlin);
  Date day;
  day.year = 2025;
  day.month = 3;
  day.day = 5;
  EXPECT_EQ(form_date(day, "%Y-%m-%d %H:%M"), "2025-03-05 00:00");
  EXPECT_EQ(form_date(day, "%z"), "+0100");
  // Midnight is not shifted here: converting 00:00 +0100 would have given 23:00 of the day before.
  EXPECT_EQ(form_date(day, "%H:%M %z", {true}), "00:00 +0000");
}

TEST(FormDate, UtcConvertsZonedAndLocalTimes) {
  LocalZone zone(kBerlin);
  // 00:30 at +02:00 is 22:30 UTC, so the day goes back too; Berlin's offset plays no part because
  // the date has its own.
  EXPECT_EQ(form_date(zoned(at(2025, 3, 5, 0, 30), 120), "%Y-%m-%d %H:%M", {true}),
            "2025-03-04 22:30");
  // Local summer time in Berlin is two hours ahead.
  EXPECT_EQ(form_date(at(2025, 7, 1, 12, 0), "%H:%M %z"), "12:00 +0200");
  EXPECT_EQ(form_date(at(2025, 7, 1, 12, 0), "%H:%M %z", {true}), "10:00 +0000");
}

TEST(FormDate, ClockReadingsCarryTheirZone) {
  LocalZone zone(kBerlin);
  const std::time_t t = 1741162024;  // 2025-03-05 08:07:04 UTC
  EXPECT_EQ(form_date(date_from_clock(t), "%Y-%m-%d %H:%M %z"), "2025-03-05 09:07 +0100");
  // The second argument asks for a UTC reading, so the date itself carries +0000 and form_date
  // needs no option.
  EXPECT_EQ(form_date(date_from_clock(t, true), "%H:%M %z"), "08:07 +0000");
}

}  // namespace
}  // namespace lorvane
