// The golden cases of the SQL output: tests/fixtures/output/<case>/data.txt (see
// output_session.h, plus optional `seed: {SQL}` and `check: [{query} {expected rows} ...]` for
// the database runs) and expected.sql, the exact plain-text output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output/output_session.h"
#include "output/sql_check.h"
#include "output/sql_output.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane::testing {

inline std::filesystem::path golden_folder() {
  return std::filesystem::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "output";
}

inline std::vector<std::string> golden_case_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(golden_folder())) {
    if (std::filesystem::exists(entry.path() / "expected.sql")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string golden_data(const std::string& name) {
  return read_text(golden_folder() / name / "data.txt");
}
inline std::string golden_expected(const std::string& name) {
  return read_text(golden_folder() / name / "expected.sql");
}

// Builds the case's tables, runs its seed and the generated text, then its checks.
inline void run_golden_case_in(Dialect dialect, const std::string& name) {
  OutputSession out(golden_data(name));
  // The tables are made from the flat rows, which the SQL step lets go once a table is written.
  ASSERT_EQ(make_data_flat(out.session, out.session.data), std::nullopt) << out.console();
  std::string setup = create_tables_script(out.session, dialect);
  ASSERT_EQ(data_to_sql(out.session, SqlMode::PlainText), std::nullopt) << out.console();
  const Value spec = read_as_block(golden_data(name)).value;

  TestDatabase db(dialect);
  const Value seed = lookup(spec, "seed");
  if (seed.is_string()) setup += seed.as_string() + "\n";
  auto r = db.run_script(setup);
  ASSERT_EQ(r.status, 0) << setup << "\n" << r.output;

  r = db.run_script(out.session.full_plain_text_sql);
  ASSERT_EQ(r.status, 0) << out.session.full_plain_text_sql << "\n" << r.output;

  const Value checks = lookup(spec, "check");
  ASSERT_TRUE(checks.is_block()) << "the case names no check";
  const auto& values = checks.as_block().values();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    EXPECT_EQ(db.query(form(values[i])), form(values[i + 1])) << form(values[i]);
  }
}

}  // namespace lorvane::testing
