/*
 * Checks the plain-text SQL of each golden case in two ways: the text must match the expected one
 * exactly, and it must run in SQLite through the shared helper.
 */
#include <gtest/gtest.h>

#include "output/golden_cases.h"
#include "output/query_log.h"

namespace lorvane {
namespace {

using namespace lorvane::testing;

class GoldenSql : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenSql, PlainTextIsExactlyTheExpectedText) {
  OutputSession out(golden_data(GetParam()));
  ASSERT_EQ(data_to_sql(out.session, SqlMode::PlainText), std::nullopt) << out.console();
  EXPECT_EQ(out.session.full_plain_text_sql, golden_expected(GetParam()));
  // The query file must hold the same text as the session, byte for byte.
  EXPECT_EQ(read_text(out.queries() / std::string(kLastInsertQueryFile)),
            out.session.full_plain_text_sql);
}

TEST_P(GoldenSql, PlainTextRunsInSqlite) {
  run_golden_case_in(Dialect::SQLite, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenSql, ::testing::ValuesIn(golden_case_names()),
                         [](const auto& test_case) { return test_case.param; });

}  // namespace
}  // namespace lorvane
