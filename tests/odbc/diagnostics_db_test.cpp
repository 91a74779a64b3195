// Diagnostics and every error value of the library: driver refusals, planned faults at the
// call seam, and the checks of requests and fields.
#include <algorithm>
#include <functional>

#include "odbc/environment.h"
#include "odbc_fixture.h"

namespace lorvane::odbc::testing {
namespace {

using Diagnostics = OdbcTest;

// Runs the action and returns the error it raised (fails the test when none was raised).
OdbcError error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const OdbcError& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return OdbcError(ErrorId::Failure, {});
}

// The error value carries the SQLSTATE of every diagnostic record, in order: code decides on
// them (an upsert that meets one key twice, a lost connection), never on the message text.
TEST_P(Diagnostics, TheErrorValueCarriesTheRecordsSqlstates) {
  const std::string t = table("twice");
  run("create table " + t + " (k integer primary key, v integer)");
  auto e = error_of([&] { run("select * from " + table("missing")); });
  std::vector<std::string> states;
  for (const auto& d : e.diagnostics()) states.push_back(d.sqlstate);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(e.value().sqlstates, states);
  if (sqlite()) return;
  EXPECT_TRUE(e.value().has_sqlstate("42P01"));
  auto repeated = error_of([&] {
    run("insert into " + t + " values (1, 1), (1, 2) on conflict (k) do update set v = excluded.v");
  });
  EXPECT_TRUE(repeated.value().has_sqlstate("21000")) << repeated.value().message();
}

TEST_P(Diagnostics, LongMessageArrivesWhole) {
  const std::string name(3000, 'q');
  // SQLite names the unknown column in its message; PostgreSQL raises the text as given.
  std::string sql = sqlite() ? "select " + name + " from sqlite_master"
                             : "DO $$ BEGIN RAISE EXCEPTION '%', repeat('q', 3000); END $$";
  auto e = error_of([&] { run(sql); });
  EXPECT_EQ(e.category(), "script");
  EXPECT_EQ(e.id(), "bad-bad");
  EXPECT_TRUE(strict_equal(e.arg(1), Value::word("ODBC")));
  ASSERT_FALSE(e.diagnostics().empty());
  const std::string message = e.diagnostics()[0].message;
  if (sqlite()) {
    // The SQLite driver cuts its own messages to 512 characters.
    EXPECT_EQ(message.size(), 512u);
    EXPECT_NE(message.find(name.substr(0, 400)), std::string::npos);
  } else {
    EXPECT_NE(message.find(name), std::string::npos) << message.size();
  }
  EXPECT_EQ(e.diagnostics()[0].sqlstate.size(), 5u);
}

TEST_P(Diagnostics, ErrorsSurviveALaterSuccess) {
  EXPECT_THROW(run("select * from no_such_table_here"), OdbcError);
  const Value before = deep_copy(stmt->statement().errors);
  ASSERT_FALSE(before.as_block().empty());
  run(sqlite() ? "select 1" : "select 1 as one");
  EXPECT_TRUE(strict_equal(stmt->statement().errors, before));
}

TEST_P(Diagnostics, RefusedConnectionReleasesItsHandleAndUse) {
  const std::string refused =
      sqlite()
          ? "driver={SQLite3};database=" + (dir / "missing" / "x.db").string() + ";"
          : "driver={PostgreSQL Unicode};server=127.0.0.1;port=1;database=x;uid=x;pwd=;CommLog=0";
  PortKind other;
  auto& env = *other.environment();
  auto port = other.make_port(PortSpec::from_target(refused));
  auto e = error_of([&] { port->open(); });
  EXPECT_EQ(e.id(), "bad-bad");
  ASSERT_FALSE(e.diagnostics().empty());
  // The connection's diagnostics are also at the end of the environment's errors.
  const auto env_diagnostics = diagnostics_of(env.errors);
  ASSERT_GE(env_diagnostics.size(), e.diagnostics().size());
  EXPECT_EQ(env_diagnostics.back(), e.diagnostics().back());
  EXPECT_FALSE(port->is_open());
  // Mended: the failed connection's handle is freed and its use of the environment given back.
  EXPECT_EQ(env.count, 0);
  EXPECT_EQ(env.handle, nullptr);
  EXPECT_TRUE(env.connections.empty());
  EXPECT_EQ(env.seam->calls("SQLFreeHandle"), 2);  // the connection, then the environment
}

// A planned fault and the error it must raise.
struct FaultCase {
  const char* name;
  const char* function;
  int return_code;
  std::function<void(Port& conn, Port& stmt)> action;
  const char* category;
  const char* id;
};

const FaultCase kFaults[] = {
    {"ExecuteFails", "SQLExecute", -1, [](Port&, Port& s) { s.insert(Value::string("select 1")); },
     "script", "bad-bad"},
    {"ExecuteInvalidHandle", "SQLExecute", -2,
     [](Port&, Port& s) { s.insert(Value::string("select 1")); }, "script", "bad-bad"},
    {"PrepareInvalidHandle", "SQLPrepareW", -2,
     [](Port&, Port& s) { s.insert(Value::string("select 1")); }, "script", "invalid-arg"},
    {"PrepareStillExecuting", "SQLPrepareW", 2,
     [](Port&, Port& s) { s.insert(Value::string("select 1")); }, "script", "bad-bad"},
    {"RowCountNoData", "SQLRowCount", 100,
     [](Port&, Port& s) { s.insert(Value::string("select 1")); }, "script", "bad-bad"},
    {"BindParameterFails", "SQLBindParameter", -1,
     [](Port&, Port& s) {
       s.insert(Value::block({Value::string("select ?"), Value::integer(1)}));
     },
     "script", "bad-bad"},
    {"FetchFails", "SQLFetchScroll", -1,
     [](Port&, Port& s) {
       s.insert(Value::string("select 1"));
       s.copy();
     },
     "script", "bad-bad"},
    {"BindColumnFails", "SQLBindCol", -1,
     [](Port&, Port& s) {
       s.insert(Value::string("select 1"));
       s.copy();
     },
     "script", "bad-bad"},
    {"EndTransactionFails", "SQLEndTran", -1, [](Port& c, Port&) { c.commit(); }, "script",
     "bad-bad"},
    {"TranslateInvalidHandle", "SQLNativeSqlW", -2,
     [](Port& c, Port&) { c.insert(Value::string("select 1")); }, "script", "invalid-arg"},
    {"SetConnectAttrFails", "SQLSetConnectAttrW", -1,
     [](Port& c, Port&) { c.set_autocommit(false); }, "script", "bad-bad"},
    {"SetStmtAttrStillExecuting", "SQLSetStmtAttrW", 2,
     [](Port&, Port& s) { s.set("timeout", Value::integer(5)); }, "script", "bad-bad"},
    {"FreeStatementHandleFails", "SQLFreeHandle", -1, [](Port&, Port& s) { s.close(); }, "access",
     "cannot-close"},
    {"DisconnectFails", "SQLDisconnect", -1, [](Port& c, Port&) { c.close(); }, "access",
     "cannot-close"},
    {"MoreResultsFails", "SQLMoreResults", -1,
     [](Port&, Port& s) {
       s.insert(Value::string("select 1"));
       s.update();
     },
     "script", "bad-bad"},
    {"CursorNameFails", "SQLSetCursorNameW", -1,
     [](Port&, Port& s) { s.open()->change(Value::string("c1")); }, "script", "bad-bad"},
};

TEST_P(Diagnostics, PlannedFaultsRaiseTheirErrors) {
  for (const auto& f : kFaults) {
    SCOPED_TRACE(f.name);
    // The SQLite driver's SQL is returned untranslated, without a call (see statement.cpp).
    if (sqlite() && std::string(f.function) == "SQLNativeSqlW") continue;
    auto c = kind.make_port(PortSpec::from_target(connection_string));
    c->open();
    auto s = c->open();
    kind.environment()->seam->plan(Fault{f.function, 1, "HY123", "planned", 7, f.return_code});
    auto e = error_of([&] { f.action(*c, *s); });
    EXPECT_EQ(e.category(), f.category);
    EXPECT_EQ(e.id(), f.id);
    if (e.id() == "bad-bad") {
      ASSERT_EQ(e.diagnostics().size(), 1u);
      EXPECT_EQ(e.diagnostics()[0], (Diagnostic{"HY123", 7, "planned"}));
    }
    kind.environment()->seam->clear();
    if (c->is_open()) c->close();
  }
}

TEST_P(Diagnostics, TraceSeesEveryCallAndItsCode) {
  std::vector<std::pair<std::string, int>> calls;
  kind.environment()->seam->trace = [&](const char* function, int code) {
    calls.emplace_back(function, code);
  };
  kind.environment()->seam->plan(Fault{"SQLExecute", 1});
  EXPECT_THROW(run("select 1"), OdbcError);
  kind.environment()->seam->trace = nullptr;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::pair<std::string, int>{"SQLExecute", -1}));
  EXPECT_NE(std::find(calls.begin(), calls.end(), std::pair<std::string, int>{"SQLPrepareW", 0}),
            calls.end());
}

TEST_P(Diagnostics, StrictCatalogRequestResetsMetadataIdAlsoOnFailure) {
  kind.environment()->seam->plan(Fault{"SQLTablesW", 1});
  EXPECT_THROW(stmt->insert(Value::block({Value::word("strict"), Value::word("tables")})),
               OdbcError);
  EXPECT_TRUE(
      strict_equal(stmt->query().as_map().get(Value::string("metadata-id")), Value::logic(false)));
  EXPECT_EQ(kind.environment()->seam->calls("SQLSetStmtAttrW"), 2);  // true, then false again
}

TEST_P(Diagnostics, RefusedInformationDoesNotStopTheQuery) {
  kind.environment()->seam->plan(Fault{"SQLGetInfoW", 1, "HY096", "not supported"});  // row 0
  Value map = conn->query();
  EXPECT_TRUE(map.as_map().get(Value::string("max-driver-connections")).is_none());
  EXPECT_EQ(map.as_map().size(), 175u);
  // The errors hold the diagnostics of the last refused row (the drivers refuse some too).
  EXPECT_FALSE(diagnostics_of(conn->connection().errors).empty());
}

}  // namespace
LORVANE_BOTH_DRIVERS(Diagnostics);

// Failures of the environment itself, before any driver is involved.
TEST(EnvironmentFaults, OpeningAndListingFailures) {
  struct Case {
    const char* function;
    int code;
    const char* id;
  } cases[] = {{"SQLAllocHandle", -1, "no-memory"},
               {"SQLSetEnvAttr", -1, "bad-bad"},
               {"SQLSetEnvAttr", -2, "invalid-arg"},
               {"SQLDriversW", -1, "bad-bad"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.code));
    PortKind kind;
    auto& env = *kind.environment();
    env.seam->plan(Fault{c.function, 1, "HY001", "planned", 0, c.code});
    try {
      get_drivers(env);
      ADD_FAILURE() << "no error";
    } catch (const OdbcError& e) {
      EXPECT_EQ(e.id(), c.id);
    }
  }
}

TEST(EnvironmentFaults, BothSourceScopesAreRefusedWithoutTouchingTheEnvironment) {
  PortKind kind;
  auto& env = *kind.environment();
  try {
    get_sources(env, true, true);
    ADD_FAILURE() << "no error";
  } catch (const OdbcError& e) {
    EXPECT_EQ(e.id(), "bad-refines");
  }
  EXPECT_EQ(env.seam->calls("SQLAllocHandle"), 0);
  EXPECT_EQ(env.count, 0);
}

}  // namespace lorvane::odbc::testing
