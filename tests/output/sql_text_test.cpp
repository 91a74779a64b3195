/*
 * Pins the text pieces from which SQL statements are assembled, by calling each helper directly
 * with small inputs and comparing whole strings. Values become literals, table and column names
 * are quoted where needed, and lists become placeholders, assignments or bracketed groups. The
 * helpers need no session, so the tests share no state.
 */
#include "output/sql_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace lorvane {
namespace {

// Sets the calendar part only, leaving time and zone for the caller to switch on. Nothing checks
// the range, and the casts would silently cut a larger number.
Date date(int y, int m, int d) {
  Date out;
  out.year = y;
  out.month = static_cast<std::uint8_t>(m);
  out.day = static_cast<std::uint8_t>(d);
  return out;
}

TEST(SqlText, LiteralsCannotChangeTheStatement) {
  Date with_time = date(2025, 3, 5);
  with_time.has_time = true;
  with_time.hour = 9;
  with_time.minute = 7;
  // A quarter of a second: the literal shows it as .25, without the trailing zeros.
  with_time.nanosecond = 250000000;
  with_time.has_zone = true;
  // Ninety minutes behind UTC is one hour and thirty minutes, written -01:30.
  with_time.zone_minutes = -90;
  // A doubled quote keeps the text inside its literal, as in 'it''s'. Infinity has no plain
  // numeric form in SQL and becomes NULL.
  const std::pair<Value, std::string> cases[] = {
      {Value::string("it's"), "'it''s'"},
      {Value::string("x'); DROP TABLE t; --"), "'x''); DROP TABLE t; --'"},
      {Value::string(""), "''"},
      {Value(), "NULL"},
      {Value::integer(-5), "-5"},
      {Value::number(12.5), "12.5"},
      {Value::number(std::numeric_limits<double>::infinity()), "NULL"},
      {Value::logic(true), "true"},
      {Value::date(date(2025, 3, 5)), "'2025-03-05'"},
      {Value::date(with_time), "'2025-03-05 09:07:00.25-01:30'"},
      {Value::word("id"), "'id'"},
      {Value::issue("guid"), "'guid'"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(sql_literal(value), text) << text;
}

// The literal written into a statement is sql_literal's for every kind, floats in all their
// written shapes included.
TEST(SqlText, AppendedLiteralIsTheLiteral) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Value values[] = {
      Value::number(12.0),
      Value::number(-0.0),
      Value::number(0.1),
      Value::number(1e300),
      Value::number(1e-7),
      Value::number(-2.5e21),
      Value::number(123456789012345678.0),
      Value::number(nan),
      Value::number(-std::numeric_limits<double>::infinity()),
      Value::integer(std::numeric_limits<std::int32_t>::min()),
      Value::integer(0),
      Value::logic(false),
      Value(),
      Value::string("a'b"),
      Value::date(date(2025, 3, 5)),
  };
  for (const Value& value : values) {
    // Starts with a character so that overwriting the text instead of appending to it would show.
    std::string out = "x";
    append_sql_literal(out, value);
    EXPECT_EQ(out, "x" + sql_literal(value));
  }
}

TEST(SqlText, TableNamesStayBareOnlyWhenPlain) {
  // A dot separates parts that must each be plain, so public.items stays bare while the empty part
  // in a..b gets the whole name quoted. A leading digit also forces quotes, Cyrillic letters do
  // not, and a quote inside is doubled.
  const std::pair<std::string, std::string> cases[] = {
      {"items", "items"},     {"public.items", "public.items"},
      {"заказы", "заказы"},   {"order-items", "\"order-items\""},
      {"a\"b", "\"a\"\"b\""}, {"1st", "\"1st\""},
      {"a..b", "\"a..b\""},   {"x;drop", "\"x;drop\""},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(sql_table_name(name), text) << name;
  EXPECT_EQ(sql_column_name("qty\"x"), "\"qty\"\"x\"");
}

TEST(SqlText, InsertPieces) {
  EXPECT_EQ(generate_values_placeholder(3), "(?,?,?)");
  EXPECT_EQ(generate_values_placeholder(1), "(?)");
  EXPECT_EQ(generate_do_update_part({"id", "qty"}),
            "\n DO UPDATE SET \"id\" = EXCLUDED.\"id\", \"qty\" = EXCLUDED.\"qty\"");
  // With no columns there is no clause at all, since SET needs at least one assignment.
  EXPECT_EQ(generate_do_update_part({}), std::nullopt);
  EXPECT_EQ(block_to_sql_values_with_round_brackets(
                Block({Value::integer(2), Value(), Value::string("a'b")})),
            "(2, NULL, 'a''b')");
}

TEST(SqlText, QuotedListVariants) {
  const Block items({Value::word("id"), Value::string("x y"), Value::integer(3)});
  struct Case {
    QuoteOptions options;
    std::string text;
  };
  // A string keeps its own notation quotes inside the chosen style, except under NoQuote. With
  // Single, the second option leaves the word and the number bare; the third drops the outer
  // brackets.
  const Case cases[] = {
      {{QuoteStyle::Double, false, false}, R"(("id", ""x y"", "3"))"},
      {{QuoteStyle::Double, false, true}, R"("id", ""x y"", "3")"},
      {{QuoteStyle::Single, false, false}, R"(('id', '"x y"', '3'))"},
      {{QuoteStyle::Single, true, false}, R"((id, '"x y"', 3))"},
      {{QuoteStyle::NoQuote, false, false}, "(id, x y, 3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(block_to_quoted_round_brackets(items, c.options), c.text);
  EXPECT_EQ(block_to_quoted_round_brackets(Block{}), "()");
  EXPECT_EQ(block_to_quoted_round_brackets(Block{}, {QuoteStyle::Double, false, true}), "");
}

}  // namespace
}  // namespace lorvane
