// The golden plain-text SQL run in PostgreSQL (LORVANE_PG_PORT; skipped when unset).
#include <gtest/gtest.h>

#include "output/golden_cases.h"

namespace lorvane {
namespace {

using namespace lorvane::testing;

class GoldenSqlPostgres : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenSqlPostgres, PlainTextRunsInPostgres) {
  if (!TestDatabase::postgres_available()) GTEST_SKIP() << "LORVANE_PG_PORT is not set";
  run_golden_case_in(Dialect::PostgreSQL, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenSqlPostgres, ::testing::ValuesIn(golden_case_names()),
                         [](const auto& test_case) { return test_case.param; });

}  // namespace
}  // namespace lorvane
