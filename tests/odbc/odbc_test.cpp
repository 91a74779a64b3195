// The parts of the ODBC library that need no driver: column names, requests and their checks,
// presentations of attribute values, the buffer dump and the text conversions.
#include <gtest/gtest.h>

#include <algorithm>

#include "odbc/column_names.h"
#include "odbc/errors.h"
#include "odbc/metadata.h"
#include "odbc/request.h"
#include "odbc/routines.h"
#include "odbc/wide_text.h"

namespace lorvane::odbc {
namespace {

// Literal values go into single functions of the library and the results are compared with
// expected values written out by hand, so no test here opens a connection. The order follows the
// way of a request: names and blocks are recognised first, parameter rows are checked, raw
// attribute values are turned into readable ones, and text is converted between UTF-8 and UTF-16.
// The tests share no state and can run in any order.
TEST(ColumnNames, NormalisedToWords) {
  struct Case {
    const char* name;
    const char* normal;
    bool word;
  } cases[] = {
      {"CustomerID", "customer-id", true},
      {"XMLFile", "xml-file", true},
      {"order_date", "order-date", true},
      {"address2", "address-2", true},
      {"iPhone", "i-phone", true},
      {"2nd", "2-nd", false},
      {"count(*)", "count(*)", false},
      {"Straße Nr", "straße-nr", true},
      {"ÀÉÎ", "àéî", true},
      {"a.b c", "a-b-c", true},
      {"", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(as_column(c.name), c.normal) << c.name;
    // The normalised name is judged, not the reported one: "2nd" gains a hyphen but still starts
    // with a digit, so it is no word, while "address-2" is one.
    EXPECT_EQ(is_word_text(as_column(c.name)), c.word) << c.name;
  }
}

Value words(std::initializer_list<const char*> spellings) {
  std::vector<Value> v;
  for (auto s : spellings) v.push_back(Value::word(s));
  return Value::block(std::move(v));
}

TEST(CatalogDialect, MatchesAndPads) {
  auto tables = match_catalog_request(words({"tables"}));
  ASSERT_TRUE(tables);
  // The word, then none at every argument position: four null names.
  ASSERT_GE(tables->padded.size(), 8u);
  for (std::size_t i = 1; i < tables->padded.size(); ++i) EXPECT_TRUE(tables->padded[i].is_none());
  EXPECT_FALSE(tables->strict);
  // Case is ignored, and the leading strict becomes a flag instead of taking a place. The padded
  // request is therefore primary, keys, none, none, "t", which puts the table name at index 4.
  auto strict = match_catalog_request(
      Value::block({Value::word("STRICT"), Value::word("Primary"), Value::word("keys"),
                    Value::word("none"), Value(), Value::string("t")}));
  ASSERT_TRUE(strict);
  EXPECT_TRUE(strict->strict);
  EXPECT_TRUE(strict->padded[2].is_none());  // the word none stands for none
  EXPECT_TRUE(strict_equal(strict->padded[4], Value::string("t")));
  auto special = match_catalog_request(
      Value::block({Value::word("special"), Value::word("columns"), Value::word("update"), Value(),
                    Value(), Value::string("t"), Value::word("session"), Value::word("yes")}));
  ASSERT_TRUE(special);
  // The word yes in the last place arrives as a logic value.
  EXPECT_TRUE(strict_equal(special->padded[7], Value::logic(true)));
  // Not the dialect: unknown words, and arguments of the wrong kind.
  EXPECT_FALSE(match_catalog_request(words({"indexes"})));
  // The word primary is only half of a two-word request and matches nothing without keys.
  EXPECT_FALSE(match_catalog_request(words({"primary"})));
  EXPECT_FALSE(match_catalog_request(Value::block({Value::word("tables"), Value::integer(1)})));
  // The fifth place accepts certain words only, and "some" is not one of them.
  EXPECT_FALSE(match_catalog_request(Value::block(
      {Value::word("statistics"), Value(), Value(), Value::string("t"), Value::word("some")})));
  // Plain SQL text is not a block, so it can't be mistaken for a catalog request.
  EXPECT_FALSE(match_catalog_request(Value::string("select 1")));
}

TEST(SqlRequests, RowsAndTheirChecks) {
  Value sql = Value::string("insert into t values (?, ?)");
  // Values that follow the text directly, without a block around them, make up one single row.
  auto single = sql_request(Value::block({sql, Value::integer(1), Value::string("a")}));
  ASSERT_TRUE(single);
  ASSERT_EQ(single->rows.size(), 1u);
  EXPECT_EQ(single->rows[0].as_block().size(), 2u);
  EXPECT_EQ(&single->text.as_string(), &sql.as_string());  // the very value, not a copy of it
  // Inside a row the words none and true stand for the values of that name and are converted
  // before the row is used.
  auto words_as_values =
      sql_request(Value::block({sql, Value::block({Value::word("none"), Value::word("true")})}));
  EXPECT_TRUE(words_as_values->rows[0].as_block().values()[0].is_none());
  EXPECT_TRUE(strict_equal(words_as_values->rows[0].as_block().values()[1], Value::logic(true)));
  // A block that doesn't start with SQL text gives an empty result, not an exception.
  EXPECT_FALSE(sql_request(Value::block({Value::integer(1)})));

  auto error_of = [](std::vector<Value> rows) -> std::string {
    try {
      check_parameter_rows(rows);
    } catch (const OdbcError& e) {
      return e.id();
    }
    // This "none" is the helper's own mark for rows that passed the check.
    return "none";
  };
  Date day;
  Date stamp;
  // The two dates differ in this flag alone, which is enough to make them different kinds of
  // parameter.
  stamp.has_time = true;
  auto row = [](Value a) { return Value::block({a}); };
  // A null fits a column of another type, so it does not count as a mismatch.
  EXPECT_EQ(error_of({row(Value::integer(1)), row(Value())}), "none");
  EXPECT_EQ(error_of({row(Value::string("a")), row(Value::file("b"))}),
            "none");  // texts are one kind
  // Integers and numbers don't mix within a column, although both are numeric.
  EXPECT_EQ(error_of({row(Value::integer(1)), row(Value::number(2))}), "not-same-type");
  EXPECT_EQ(error_of({row(Value::date(day)), row(Value::date(stamp))}), "not-same-type");
  EXPECT_EQ(
      error_of({row(Value::integer(1)), Value::block({Value::integer(1), Value::integer(2)})}),
      "invalid-arg");
  // A bare integer stands where a row block is expected.
  EXPECT_EQ(error_of({row(Value::integer(1)), Value::integer(2)}), "expect-val");
}

TEST(Presentations, ValuesAsTheTablesShowThem) {
  // The record type and the flag are fixed here, so that the checks below differ only in the id
  // and the raw value.
  auto info = [](int id, Value raw) {
    return present_value(RecordType::Connection, true, id, raw);
  };
  // 3 is 1 + 2: both single-bit words appear, and so does all, which covers the two bits together.
  EXPECT_TRUE(
      strict_equal(info(148, Value::integer(3)),
                   Value::block({Value::word("asc"), Value::word("desc"), Value::word("all")})));
  // A mask with no bit set gives an empty block, whereas an item that holds one choice gives none
  // when nothing matches.
  EXPECT_TRUE(strict_equal(info(148, Value::integer(0)), Value::empty_block()));
  // ODBC's bit for all comparison operators is 64, not 48.
  EXPECT_TRUE(strict_equal(info(115, Value::integer(32)), Value::block({Value::word("inner")})));
  EXPECT_TRUE(strict_equal(info(115, Value::integer(64)),
                           Value::block({Value::word("all-comparison-ops")})));
  EXPECT_TRUE(info(46, Value::integer(0)).is_none());  // no pair matches
  EXPECT_TRUE(strict_equal(info(46, Value::integer(2)), Value::word("all")));
  // A lower-case y is enough for true, and a missing value counts as false.
  EXPECT_TRUE(strict_equal(info(11, Value::string("y")), Value::logic(true)));
  EXPECT_TRUE(strict_equal(info(11, Value()), Value::logic(false)));
  // The raw value is 2049, and each of its two bits gives one word.
  EXPECT_TRUE(strict_equal(info(50, Value::integer(1 | 2048)),
                           Value::block({Value::word("concat"), Value::word("substring")})));
  // A single bit still gives a block, so callers need not tell one word from several.
  EXPECT_TRUE(strict_equal(info(53, Value::integer(16384)), Value::block({Value::word("bigint")})));
  auto stmt = [](int id, Value raw) {
    return present_value(RecordType::Statement, false, id, raw);
  };
  EXPECT_TRUE(strict_equal(stmt(-2, Value::integer(1)), Value::logic(false)));
  // Zero is not taken as the opposite of 1: it gives none instead of true.
  EXPECT_TRUE(stmt(-2, Value::integer(0)).is_none());
  EXPECT_TRUE(strict_equal(stmt(12, Value::integer(2)), Value::logic(true)));
  // The raw value is in hundredths: 380 becomes 3.8.
  EXPECT_TRUE(strict_equal(present_value(RecordType::Environment, false, 200, Value::integer(380)),
                           Value::number(3.8)));
  const auto sizes = table_sizes();
  // This count has to change whenever an environment attribute is added or removed.
  EXPECT_EQ(sizes.environment_attrs, 3u);
}

TEST(BufferDump, LayoutOfGroupsOf32Bytes) {
  // The bytes are 41 42 01 90 in hex. The last two are not printable ASCII, so the character
  // column shows dots for them.
  const std::string bytes = "AB\x01\x90";
  std::string dump = detail::buffer_dump(bytes.data(), bytes.size());
  const std::string rule(131, '-');
  // The 132 characters are the opening line feed and 131 dashes. The dump ends with the same rule
  // and no line feed after it.
  ASSERT_EQ(dump.substr(0, 132), "\n" + rule);
  EXPECT_EQ(dump.substr(dump.size() - 131), rule);
  // One group: address, hex pairs with a blank after every second and eighth byte, characters.
  EXPECT_NE(dump.find(":  4142 0190  "), std::string::npos);
  EXPECT_NE(dump.find("    AB..    "), std::string::npos);
  // An empty buffer still shows one group.
  const std::string empty = detail::buffer_dump(nullptr, 0);
  // The line feeds stand before the first rule, after it, and after the one group.
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 3);
}

TEST(WideText, RoundTripsAndReplacesBadBytes) {
  for (const char* text : {"", "plain", "Ünïcode ✓", "emoji 😀 pair"}) {
    EXPECT_EQ(to_utf8(to_utf16(text)), text);
  }
  // A character beyond U+FFFF takes a surrogate pair, so the length counts units, not characters.
  EXPECT_EQ(to_utf16("😀").size(), 2u);
  // The in-place writer that binds parameters gives the same units and the same count.
  for (const char* text : {"", "plain", "Ünïcode ✓", "emoji 😀 pair", "a\xff\xe2\x82"}) {
    const std::u16string expected = to_utf16(text);
    // write_utf16 is given no size, so the buffer must be measured with utf16_length first. Had it
    // written fewer units than counted, a leftover question mark would show in the comparison.
    std::u16string written(utf16_length(text), u'?');
    write_utf16(text, written.data());
    EXPECT_EQ(written, expected) << text;
  }
  // The literal is split because a hex escape takes in every hex digit that follows, b included.
  // The bad byte becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(to_utf8(to_utf16("a\xff"
                             "b")),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Timeouts, SecondsOfIntegersAndTimes) {
  EXPECT_EQ(detail::timeout_seconds(Value::integer(5)), 5);
  // Fractions are rounded to the nearest second: 30.5 gives 31, and 30.4 below gives 30.
  EXPECT_EQ(detail::timeout_seconds(Value::time(TimeOfDay{0, 0, 30, 500000000})), 31);
  EXPECT_EQ(detail::timeout_seconds(Value::time(TimeOfDay{0, 0, 30, 400000000})), 30);
  // Hours count in full: 2 × 3600 = 7200.
  EXPECT_EQ(detail::timeout_seconds(Value::time(TimeOfDay{2, 0, 0, 0})), 7200);
  EXPECT_FALSE(detail::timeout_seconds(Value()));
}

}  // namespace
}  // namespace lorvane::odbc
