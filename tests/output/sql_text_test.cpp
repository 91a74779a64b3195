#include "output/sql_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace lorvane {
namespace {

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
  with_time.nanosecond = 250000000;
  with_time.has_zone = true;
  with_time.zone_minutes = -90;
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

TEST(SqlText, TableNamesStayBareOnlyWhenPlain) {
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
