// Shared set-up of the ODBC tests: the same test bodies run against the SQLite driver on a
// temporary database file and against the PostgreSQL test server (skipped when the test
// services are not running).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "odbc/port.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace lorvane::odbc::testing {

enum class Driver { SQLite, PostgreSQL };

inline std::string driver_name(const ::testing::TestParamInfo<Driver>& info) {
  return info.param == Driver::SQLite ? "SQLite" : "PostgreSQL";
}

inline std::string postgres_connection_string() {
  return lorvane::testing::postgres_connection_string(";BoolsAsChar=0");
}

class OdbcTest : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    if (GetParam() == Driver::PostgreSQL) {
      connection_string = postgres_connection_string();
      if (connection_string.empty())
        GTEST_SKIP() << "LORVANE_PG_PORT unset: test services not running";
    } else {
      connection_string = "driver={SQLite3};database=" + (dir / "test.db").string() + ";";
    }
    // Table names unique per process, so engineers and runs sharing the server never collide.
    suffix = "_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++);
    conn = kind.make_port(PortSpec::from_target(connection_string));
    conn->open();
    stmt = conn->open();
  }
  void TearDown() override {
    if (stmt && stmt->is_open()) {
      for (const auto& t : created) {
        try {
          stmt->insert(Value::string("drop table if exists " + t));
        } catch (const Error&) {
        }
      }
    }
    if (conn && conn->is_open()) conn->close();
  }

  bool sqlite() const { return GetParam() == Driver::SQLite; }
  // A table name for this test; dropped at the end.
  std::string table(const std::string& base) {
    std::string name = base + suffix;
    created.push_back(name);
    return name;
  }
  Value run(const std::string& sql) { return stmt->insert(Value::string(sql)); }

  lorvane::testing::TempDir dir;
  PortKind kind;
  std::string connection_string;
  std::string suffix;
  std::vector<std::string> created;
  std::shared_ptr<Port> conn;
  std::shared_ptr<Port> stmt;
  static inline int counter_ = 0;
};

#define LORVANE_BOTH_DRIVERS(suite)                                                               \
  INSTANTIATE_TEST_SUITE_P(Drivers, suite, ::testing::Values(Driver::SQLite, Driver::PostgreSQL), \
                           driver_name)

}  // namespace lorvane::odbc::testing
