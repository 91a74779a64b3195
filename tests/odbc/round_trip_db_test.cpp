// Every value kind through a round trip: bound as a parameter array, stored, fetched through
// the column buffers and converted back.
#include <cmath>

#include "odbc_fixture.h"

namespace lorvane::odbc::testing {
namespace {

using RoundTrip = OdbcTest;

Date day(int y, int m, int d) {
  Date v;
  v.year = y, v.month = static_cast<std::uint8_t>(m), v.day = static_cast<std::uint8_t>(d);
  return v;
}

Date stamp(int y, int m, int d, int hh, int mm, int ss, int ns = 0) {
  Date v = day(y, m, d);
  v.has_time = true;
  v.hour = static_cast<std::uint8_t>(hh), v.minute = static_cast<std::uint8_t>(mm);
  v.second = static_cast<std::uint8_t>(ss), v.nanosecond = ns;
  return v;
}

struct Column {
  const char* name;
  const char* sqlite_type;
  const char* postgres_type;
};

// One column per value kind.
const Column kColumns[] = {
    {"i", "integer", "integer"},
    {"f", "double", "double precision"},
    {"s", "varchar(40)", "varchar(40)"},
    {"b", "varbinary(16)", "bytea"},
    {"l", "bit", "boolean"},
    {"d", "date", "date"},
    {"ts", "timestamp", "timestamp"},
    {"tm", "time", "time"},
};

TEST_P(RoundTrip, EveryKindAndNullInEveryPosition) {
  auto t = table("kinds");
  std::string ddl = "create table " + t + " (n integer";
  for (const auto& c : kColumns)
    ddl += std::string(", ") + c.name + " " + (sqlite() ? c.sqlite_type : c.postgres_type);
  run(ddl + ")");

  const std::vector<Value> values = {Value::integer(-2147483647),
                                     Value::number(0.5),
                                     Value::string("Ünïcode ✓ text"),
                                     Value::binary({0, 1, 2, 255}),
                                     Value::logic(true),
                                     Value::date(day(2024, 1, 31)),
                                     Value::date(stamp(2024, 1, 31, 13, 45, 30)),
                                     Value::time(TimeOfDay{13, 45, 30, 0})};
  // Row 0 holds every value; row k (1..8) holds them all but with position k-1 none.
  std::vector<Value> rows;
  for (int r = 0; r <= static_cast<int>(values.size()); ++r) {
    std::vector<Value> row{Value::integer(r)};
    for (std::size_t p = 0; p < values.size(); ++p)
      row.push_back(static_cast<int>(p) + 1 == r ? Value() : values[p]);
    rows.push_back(Value::block(std::move(row)));
  }
  Value sql = Value::string("insert into " + t + " values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Value inserted = stmt->insert_sql(sql, rows);
  // SQLite counts every row of the array; PostgreSQL reports the count of the last row only.
  EXPECT_TRUE(strict_equal(inserted, Value::integer(sqlite() ? static_cast<int>(rows.size()) : 1)))
      << describe(inserted);

  run("select * from " + t + " order by n");
  Value fetched = stmt->copy();
  ASSERT_EQ(fetched.as_block().size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& got = fetched.as_block().values()[r].as_block().values();
    ASSERT_EQ(got.size(), values.size() + 1);
    for (std::size_t p = 0; p < values.size(); ++p) {
      const Value& want = rows[r].as_block().values()[p + 1];
      EXPECT_TRUE(strict_equal(got[p + 1], want))
          << "row " << r << " column " << kColumns[p].name << ": got " << describe(got[p + 1])
          << " (" << kind_name(got[p + 1].kind()) << ") want " << describe(want);
    }
  }
}

TEST_P(RoundTrip, NumbersArriveAsTheirDocumentedKinds) {
  auto t = table("numbers");
  run("create table " + t + " (big bigint, d1 decimal(10,2), d2 numeric(10,0), d3 numeric(5,2))");
  // 2^53 + 1 does not survive a double: it must arrive as its digits.
  run("insert into " + t + " values (9007199254740993, 123.45, 100, -123.45)");
  run("select big, d1, d2, d3 from " + t);
  Value rows = stmt->copy();
  ASSERT_EQ(rows.as_block().size(), 1u);
  const auto& row = rows.as_block().values()[0].as_block().values();
  EXPECT_TRUE(strict_equal(row[0], Value::string("9007199254740993"))) << describe(row[0]);
  // The SQLite driver describes DECIMAL(p,s) as VARCHAR and NUMERIC as DOUBLE.
  EXPECT_TRUE(strict_equal(row[1], sqlite() ? Value::string("123.45") : Value::number(123.45)))
      << describe(row[1]);
  EXPECT_TRUE(strict_equal(row[2], sqlite() ? Value::number(100) : Value::integer(100)))
      << describe(row[2]);
  // A sign and a decimal point beyond the reported precision still fit the slot.
  EXPECT_TRUE(strict_equal(row[3], Value::number(-123.45))) << describe(row[3]);
}

TEST_P(RoundTrip, TimestampKeepsItsFractionAndParametersDropIt) {
  auto t = table("stamps");
  run("create table " + t + " (a timestamp, b timestamp)");
  Value sql = Value::string("insert into " + t + " (a) values ('2024-01-31 13:45:30.250')");
  stmt->insert(sql);
  // Fractions of a second are not sent.
  stmt->insert_sql(Value::string("update " + t + " set b = ?"),
                   {Value::block({Value::date(stamp(2024, 1, 31, 13, 45, 30, 750000000))})});
  run("select a, b from " + t);
  Value rows = stmt->copy();
  const auto& row = rows.as_block().values().at(0).as_block().values();
  EXPECT_TRUE(strict_equal(row[0], Value::date(stamp(2024, 1, 31, 13, 45, 30, 250000000))))
      << describe(row[0]);
  EXPECT_TRUE(strict_equal(row[1], Value::date(stamp(2024, 1, 31, 13, 45, 30))))
      << describe(row[1]);
}

}  // namespace
LORVANE_BOTH_DRIVERS(RoundTrip);
}  // namespace lorvane::odbc::testing
