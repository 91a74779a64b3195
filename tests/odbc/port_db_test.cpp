// The port actions and their errors, transactions, parameter rows and the validation of
// assigned fields.
#include <functional>

#include "odbc/environment.h"
#include "odbc/metadata.h"
#include "odbc_fixture.h"

namespace lorvane::odbc::testing {
namespace {

using Ports = OdbcTest;

// Turns the outcome of an action into one comparable text, such as "script/invalid-arg", or "none"
// if nothing is thrown. Exceptions other than OdbcError pass through and fail the test.
std::string error_id(const std::function<void()>& action) {
  try {
    action();
  } catch (const OdbcError& e) {
    return e.category() + "/" + e.id();
  }
  return "none";
}

// Runs the count through the given port itself, so the request and result it held before are
// replaced. copy gives a block of rows, and the count is the first value of the first row.
Value count_rows(Port& stmt, const std::string& t) {
  stmt.insert(Value::string("select count(*) from " + t));
  Value rows = stmt.copy();
  return rows.as_block().values().at(0).as_block().values().at(0);
}

TEST_P(Ports, TransactionsCommitAndRollBack) {
  auto t = table("txn");
  run("create table " + t + " (a integer)");
  // Switched off after the table is created: inside the transaction, the create would be undone by
  // the rollback as well.
  conn->set_autocommit(false);
  EXPECT_FALSE(conn->connection().commit);
  run("insert into " + t + " values (1)");
  conn->rollback();
  run("insert into " + t + " values (2)");
  // The block form of a request, here a single word, has to end the transaction as conn->commit()
  // does. Row 1 was rolled back, so just row 2 is left to count.
  conn->insert(Value::block({Value::word("commit")}));
  conn->set_autocommit(true);
  // PostgreSQL counts as BIGINT, which arrives as its digits.
  EXPECT_TRUE(equal(count_rows(*stmt, t), sqlite() ? Value::integer(1) : Value::string("1")));
}

TEST_P(Ports, BulkInsertSendsTenThousandRowsInOneExecute) {
  auto t = table("bulk");
  run("create table " + t + " (id integer, name varchar(20), score double precision)");
  std::vector<Value> rows;
  // Dividing by 2.0 keeps score a float in each row, also for even i (2 gives 1.0). Integers and
  // floats mixed at one position would be refused.
  for (int i = 0; i < 10000; ++i)
    rows.push_back(Value::block(
        {Value::integer(i), Value::string("row " + std::to_string(i)), Value::number(i / 2.0)}));
  auto& seam = *kind.environment()->seam;
  // The seam's counters keep running, so they are read after the create and the checks below use
  // the differences.
  const int executes = seam.calls("SQLExecute"), binds = seam.calls("SQLBindParameter");
  conn->set_autocommit(false);  // the SQLite driver commits every row in autocommit mode
  stmt->insert_sql(Value::string("insert into " + t + " values (?, ?, ?)"), rows);
  conn->commit();
  conn->set_autocommit(true);
  // The whole array goes out in one execute, and each placeholder is bound once for all rows: 3
  // binds, not 30000.
  EXPECT_EQ(seam.calls("SQLExecute") - executes, 1);
  EXPECT_EQ(seam.calls("SQLBindParameter") - binds, 3);
  // count_rows is also the request without parameters that the last check depends on, so it has to
  // stay between the bulk insert and that check.
  EXPECT_TRUE(
      equal(count_rows(*stmt, t), sqlite() ? Value::integer(10000) : Value::string("10000")));
  // The next request without parameters sends one row again.
  EXPECT_EQ(stmt->statement().paramset_size, 1u);
}

TEST_P(Ports, ARequestWithoutParametersRunsOnceAfterAnArray) {
  auto t = table("once");
  run("create table " + t + " (a integer)");
  std::vector<Value> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(Value::block({Value::integer(i)}));
  stmt->insert_sql(Value::string("insert into " + t + " values (?)"), rows);
  // Were the array size of 3 still in force, this insert would run three times and the table would
  // hold 6 rows instead of 4.
  run("insert into " + t + " values (9)");
  EXPECT_TRUE(equal(count_rows(*stmt, t), sqlite() ? Value::integer(4) : Value::string("4")));
}

TEST_P(Ports, ParameterSlotsAndIndicators) {
  auto t = table("slots");
  run("create table " + t + " (s varchar(10), b " + (sqlite() ? "varbinary(4)" : "bytea") +
      ", n integer)");
  // Each column tries one case over two rows: strings of different length, empty binaries, and a
  // position where no row has a value to tell the type.
  stmt->insert_sql(Value::string("insert into " + t + " values (?, ?, ?)"),
                   {Value::block({Value::string("a"), Value::binary({}), Value()}),
                    Value::block({Value::string("abcd"), Value::binary({}), Value()})});
  // A reference into the statement, not a copy, so it is examined before count_rows sends another
  // request through the same port.
  const auto& params = stmt->statement().params;
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].slot, 10);  // ("abcd" + NUL) x 2 bytes
  // Two rows of 10 bytes each: the slot is as wide as the longest string needs, and shorter
  // strings occupy a full slot too.
  EXPECT_EQ(params[0].values.size(), 20u);
  // Indicators hold the byte length without the terminator: "a" is 1 x 2 bytes, "abcd" 4 x 2.
  EXPECT_EQ(params[0].indicators, (std::vector<std::int64_t>{2, 8}));
  // Empty binaries: a slot of 0, yet a real buffer (the PostgreSQL driver refuses a null one).
  EXPECT_EQ(params[1].slot, 0);
  // Length 0 marks an empty value that is present, as opposed to the -1 that marks NULL.
  EXPECT_EQ(params[1].indicators, (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(params[2].indicators, (std::vector<std::int64_t>{-1, -1}));  // all none: NULL
  EXPECT_TRUE(equal(count_rows(*stmt, t), sqlite() ? Value::integer(2) : Value::string("2")));
}

TEST_P(Ports, RequestsAndTheirErrors) {
  auto t = table("requests");
  run("create table " + t + " (a integer, b varchar(10))");
  const std::string insert = "insert into " + t + " values (?, ?)";
  // Builds a new string value on each call, so no request can reuse the text prepared for an
  // earlier one.
  auto sql = [&] { return Value::string(insert); };
  auto row = [](Value a, Value b) { return Value::block({a, b}); };
  // One row given directly after the text.
  EXPECT_TRUE(
      strict_equal(stmt->insert(Value::block({sql(), Value::integer(1), Value::string("a")})),
                   Value::integer(1)));
  // A none among integers is accepted.
  EXPECT_NO_THROW(
      stmt->insert_sql(sql(), {row(Value::integer(2), Value()), row(Value(), Value::string("c"))}));
  // Each request breaks one rule, and error is written in the form error_id returns. The name
  // labels the case when a check fails.
  struct Case {
    const char* name;
    Value request;
    const char* error;
  } cases[] = {
      {"rows of two and three values",
       Value::block({sql(), row(Value::integer(1), Value::string("a")),
                     Value::block({Value::integer(1), Value::string("a"), Value::integer(3)})}),
       "script/invalid-arg"},
      {"integer and float at one position",
       Value::block({sql(), row(Value::integer(1), Value()), row(Value::number(1.5), Value())}),
       "script/not-same-type"},
      {"a row that is no block",
       Value::block({sql(), row(Value::integer(1), Value()), Value::integer(5)}),
       "script/expect-val"},
      {"no SQL text", Value::block({Value::integer(5)}), "script/invalid-arg"},
      {"a number", Value::integer(5), "script/invalid-arg"},
      {"an unknown catalog word", Value::block({Value::word("indexes")}), "script/invalid-arg"},
  };
  // None of these requests may store a row, not even a valid one that precedes the bad one. The
  // final count is therefore 3: one row given directly and two from the array.
  for (const auto& c : cases) {
    EXPECT_EQ(error_id([&] { stmt->insert(c.request); }), c.error) << c.name;
  }
  // The port stays usable after a refused request.
  EXPECT_TRUE(equal(count_rows(*stmt, t), sqlite() ? Value::integer(3) : Value::string("3")));
}

TEST_P(Ports, TheSameStringValueIsPreparedOnce) {
  auto& seam = *kind.environment()->seam;
  // Kept in a variable because reuse depends on passing the same value again, not on equal text.
  Value sql = Value::string("select 1");
  const int before = seam.calls("SQLPrepareW");
  stmt->insert(sql);
  stmt->insert(sql);
  EXPECT_EQ(seam.calls("SQLPrepareW") - before, 1);
  stmt->insert(Value::string("select 1"));  // equal text, another value
  // Counted from the same starting point, so 2 means one prepare for the first value and one for
  // the second.
  EXPECT_EQ(seam.calls("SQLPrepareW") - before, 2);
  stmt->insert(Value::block({Value::word("tables")}));  // a catalog request forgets the text
  EXPECT_TRUE(stmt->statement().sql.is_none());
}

TEST_P(Ports, ConnectionPortActions) {
  // Two statement ports on one connection.
  auto second = conn->open();
  // The fixture's stmt is already open on this connection, which is why the list below holds two
  // statements after a single open here.
  EXPECT_NE(second, stmt);
  EXPECT_EQ(conn->connection().statements.size(), 2u);
  EXPECT_EQ(second->statement().conn().get(), &conn->connection());
  // A string is translated into the driver's native SQL.
  Value native = conn->insert(Value::string("select 1"));
  EXPECT_TRUE(native.is_string());
  EXPECT_NE(native.as_string().find("select"), std::string::npos);
  // Calls the dispatcher with the action code, so the refusal is tested at the point where actions
  // are told apart. The error differs from the access/not-open of a closed port.
  for (auto action : {PortAction::Copy, PortAction::Length, PortAction::Index, PortAction::Next,
                      PortAction::Pick, PortAction::Update, PortAction::IsHead}) {
    EXPECT_EQ(error_id([&] { PortKind::perform(*conn, action, {}); }), "access/no-port-action")
        << action_name(action);
  }
  EXPECT_EQ(error_id([&] { conn->insert(Value::integer(1)); }), "script/invalid-arg");
  EXPECT_EQ(error_id([&] { conn->change(Value::integer(1)); }), "script/invalid-arg");
  // Closing the connection closes its statements.
  conn->close();
  // Neither statement port was closed by hand; both must notice that their connection has gone,
  // and later actions on them raise an error.
  EXPECT_FALSE(stmt->is_open());
  EXPECT_FALSE(second->is_open());
  EXPECT_EQ(error_id([&] { stmt->copy(); }), "access/not-open");
  EXPECT_EQ(error_id([&] { conn->query(); }), "access/not-open");
  // A closed connection port connects again with the same spec.
  conn->open();
  EXPECT_TRUE(conn->is_open());
}

TEST_P(Ports, CursorPortActions) {
  // Opening a connection port gives a statement port, and opening that gives a cursor port. The
  // chain ends there, so a cursor refuses a further open.
  auto cursor = stmt->open();
  EXPECT_EQ(error_id([&] { cursor->open(); }), "access/no-port-action");
  EXPECT_EQ(error_id([&] { cursor->insert(Value::string("select 1")); }), "access/no-port-action");
  EXPECT_EQ(error_id([&] { cursor->copy(); }), "access/no-port-action");
  // Fields assigned through the cursor go to its statement.
  cursor->change(Value::block({Value::set_word("window"), Value::integer(7)}));
  EXPECT_EQ(stmt->statement().window, 7);
  stmt->close();
  // Closing passes down one level here too: the cursor cannot outlive its statement.
  EXPECT_FALSE(cursor->is_open());
}

TEST_P(Ports, ChangingStatementFields) {
  // Times are converted to whole seconds for the driver: 2 hours x 3600 = 7200.
  stmt->change(Value::block({Value::set_word("timeout"), Value::time(TimeOfDay{2, 0, 0, 0})}));
  // The SQLite driver keeps no query time-out and reports 0.
  EXPECT_TRUE(strict_equal(stmt->query().as_map().get(Value::string("query-timeout")),
                           Value::integer(sqlite() ? 0 : 7200)));
  // None is the way to remove a time-out, since the integer 0 is refused further down. The driver
  // then reports 0 while the field itself holds none.
  stmt->set("timeout", Value());
  EXPECT_TRUE(
      strict_equal(stmt->query().as_map().get(Value::string("query-timeout")), Value::integer(0)));
  EXPECT_TRUE(stmt->statement().timeout.is_none());

  // Keyset is refused but kept in the field; the handle keeps its cursor type.
  EXPECT_EQ(error_id([&] { stmt->set("access", Value::word("keyset")); }), "internal/not-done");
  EXPECT_EQ(stmt->statement().access, Access::Keyset);
  stmt->set("access", Value::word("dynamic"));
  // Neither driver has a dynamic cursor: SQLite reports static, PostgreSQL keyset.
  EXPECT_TRUE(strict_equal(stmt->query().as_map().get(Value::string("cursor-type")),
                           Value::word(sqlite() ? "static" : "keyset")));

  // A window of the same size keeps the bound buffers; another size releases them.
  run(sqlite() ? "select 1" : "select 1 as one");
  // Fetching allocates the row status buffer. Without this step the following checks on keeping
  // and releasing it would have nothing to observe.
  stmt->next();
  ASSERT_TRUE(stmt->statement().status_allocated);
  stmt->set("window", Value::integer(stmt->statement().window));
  EXPECT_TRUE(stmt->statement().status_allocated);
  // Works only while the current window is not 3, because an equal size would keep the buffers.
  stmt->set("window", Value::integer(3));
  EXPECT_FALSE(stmt->statement().status_allocated);

  // Three sorts of refusal: a value of the wrong type or out of range gives expect-type, a
  // read-only field locked-word, and an unknown name invalid-path.
  struct Case {
    const char* field;
    Value value;
    const char* error;
  } cases[] = {
      {"window", Value::integer(0), "script/expect-type"},
      {"limit", Value::integer(-1), "script/expect-type"},
      {"timeout", Value::integer(0), "script/expect-type"},
      {"debug?", Value::string("yes"), "script/expect-type"},
      {"access", Value::word("sideways"), "script/expect-type"},
      {"flat?", Value::integer(1), "script/expect-type"},
      {"sql", Value::string("x"), "script/locked-word"},
      {"cols", Value::integer(1), "script/locked-word"},
      {"no-such-field", Value::integer(1), "script/invalid-path"},
  };
  for (const auto& c : cases) {
    // Read outside error_id, also for no-such-field, so get has to return a value for an unknown
    // name rather than throw.
    const Value before = stmt->statement().get(c.field);
    EXPECT_EQ(error_id([&] { stmt->set(c.field, c.value); }), c.error) << c.field;
    EXPECT_TRUE(strict_equal(stmt->statement().get(c.field), before))
        << c.field << " kept its value";
  }
}

TEST_P(Ports, ConnectionAndEnvironmentFields) {
  auto& c = conn->connection();
  auto e = error_id([&] { conn->set("commit?", Value::string("yes")); });
  EXPECT_EQ(e, "script/expect-type");
  // The same refusal is provoked again because error_id drops the arguments. They name the field
  // and the type it expects.
  try {
    conn->set("commit?", Value::string("yes"));
  } catch (const OdbcError& err) {
    EXPECT_TRUE(strict_equal(err.arg(1), Value::word("the")));
    EXPECT_TRUE(strict_equal(err.arg(2), Value::word("commit?")));
    EXPECT_TRUE(strict_equal(err.arg(3), Value::word("logic!")));
  }
  EXPECT_TRUE(c.commit);
  EXPECT_EQ(error_id([&] { conn->set("statements", Value::empty_block()); }), "script/locked-word");
  // The one statement is the fixture's stmt; the refused assignment must not have emptied the
  // list.
  EXPECT_EQ(c.statements.size(), 1u);
  auto& env = *kind.environment();
  EXPECT_EQ(error_id([&] { env.assign("connections", Value::empty_block()); }),
            "script/locked-word");
  EXPECT_EQ(env.connections.size(), 1u);
  EXPECT_EQ(error_id([&] { env.assign("timeout", Value::integer(0)); }), "script/expect-type");
  EXPECT_TRUE(env.timeout.is_none());
  EXPECT_EQ(error_id([&] { env.assign("flat?", Value()); }), "script/expect-type");
  // A login time-out applies to connections opened afterwards.
  env.assign("timeout", Value::time(TimeOfDay{0, 0, 30, 500000000}));
  // The new port belongs to the same kind and so shares the environment just changed. The 30.5
  // seconds reach the driver as 31, not cut to 30.
  auto later = kind.make_port(PortSpec::from_target(connection_string));
  later->open();
  // The SQLite driver ignores the login time-out and reports its own 100 seconds.
  EXPECT_TRUE(strict_equal(later->query().as_map().get(Value::string("login-timeout")),
                           Value::integer(sqlite() ? 100 : 31)));
  later->close();
}

TEST_P(Ports, EnvironmentIsSharedAndReopened) {
  auto& env = *kind.environment();
  void* shared = env.handle;
  auto second = kind.make_port(PortSpec::from_target(connection_string));
  second->open();
  EXPECT_EQ(env.handle, shared);
  // Counts the open connections: the fixture's conn and second. The shared handle must survive
  // until the last of them closes.
  EXPECT_EQ(env.count, 2);
  conn->close();
  EXPECT_EQ(env.handle, shared);
  second->close();
  // The last close frees the handle and clears the pointer, so a query of the environment is
  // refused instead of using a stale handle.
  EXPECT_EQ(env.count, 0);
  EXPECT_EQ(env.handle, nullptr);
  EXPECT_EQ(error_id([&] { environment_query(env); }), "access/no-port-action");
  conn->open();
  // Closing conn also closed the old statement port, so the fixture's member is replaced with a
  // new one.
  stmt = conn->open();
  // Compared with null rather than with the old handle, since a new allocation may get the same
  // address.
  EXPECT_NE(env.handle, nullptr);
  EXPECT_TRUE(strict_equal(environment_query(env).as_map().get(Value::string("odbc-version")),
                           Value::number(3.0)));
}

TEST_P(Ports, CatalogRequests) {
  auto t = table("cat");
  run("create table " + t + " (id integer primary key, name varchar(10))");
  run("create unique index " + t + "_name on " + t + " (name)");
  // insert returns the column names of the catalog result, and the rows are fetched afterwards
  // with stmt->copy(). Some callers below need just the request and ignore the names.
  auto names_of = [&](const Value& request) { return stmt->insert(request); };
  Value tables = names_of(Value::block({Value::word("tables")}));
  EXPECT_TRUE(strict_equal(tables.as_block().values().at(2), Value::word("table-name")));
  // The database may hold other tables, so the test searches for its own name in the table-name
  // column instead of counting rows.
  bool found = false;
  Value rows = stmt->copy();
  for (const auto& r : rows.as_block().values())
    found = found || equal(r.as_block().values().at(2), Value::string(t));
  EXPECT_TRUE(found);
  // The arguments after the word are catalog, schema and table, where none sets no restriction.
  // The two rows are the columns id and name.
  names_of(Value::block({Value::word("columns"), Value(), Value(), Value::string(t)}));
  EXPECT_EQ(stmt->copy().as_block().size(), 2u);
  names_of(Value::block({Value::word("primary"), Value::word("keys"), Value::word("none"), Value(),
                         Value::string(t)}));
  EXPECT_EQ(stmt->copy().as_block().size(), 1u);
  // Unique indexes only, or all indexes.
  auto statistics = [&](Value uniqueness) {
    names_of(
        Value::block({Value::word("statistics"), Value(), Value(), Value::string(t), uniqueness}));
    // The sixth column of an ODBC statistics result is the index name. It is null in a row that
    // describes the table itself, so such rows are not counted.
    std::size_t indexes = 0;
    Value result = stmt->copy();
    for (const auto& r : result.as_block().values())
      indexes += r.as_block().values().at(5).is_none() ? 0 : 1;
    return indexes;
  };
  // A lower bound, because a driver may list the index behind the primary key besides the one
  // created above.
  EXPECT_GE(statistics(Value::word("unique")), 1u);
  EXPECT_GE(statistics(Value::word("all")), statistics(Value::word("unique")));
  names_of(Value::block({Value::word("types")}));
  EXPECT_FALSE(stmt->copy().as_block().empty());
  // In an ODBC pattern argument an underscore matches any character. The strict request must
  // return exactly the one table.
  names_of(Value::block(
      {Value::word("strict"), Value::word("tables"), Value(), Value(), Value::string(t)}));
  EXPECT_EQ(stmt->copy().as_block().size(), 1u);
}

TEST_P(Ports, AttributeMaps) {
  Value map = conn->query();
  const auto sizes = table_sizes();
  // Equal sizes also show that no two attributes share a name, as one would then replace the other
  // in the map.
  EXPECT_EQ(map.as_map().size(), sizes.connection_infos + sizes.connection_attrs);
  // Fixed totals catch an entry lost from the tables by accident; adding or removing an attribute
  // means changing them here.
  EXPECT_EQ(sizes.connection_infos, 158u);
  EXPECT_EQ(sizes.connection_attrs, 17u);
  // Keys come sorted.
  std::string previous;
  for (const auto& e : map.as_map().entries()) {
    // Strictly less, so a repeated key fails as well as a wrong order.
    EXPECT_LT(previous, e.key.as_string());
    previous = e.key.as_string();
  }
  Value quote = map.as_map().get(Value::string("identifier-quote-char"));
  EXPECT_TRUE(strict_equal(quote, Value::string("\"")));
  EXPECT_TRUE(strict_equal(map.as_map().get(Value::string("autocommit")), Value::logic(true)));
  // ODBC delivers this information as a bit mask, which the map shows as a block instead of a bare
  // number.
  EXPECT_TRUE(map.as_map().get(Value::string("getdata-extensions")).is_block());
  Value statement = stmt->query();
  EXPECT_EQ(statement.as_map().size(), sizes.statement_attrs);
  EXPECT_EQ(sizes.statement_attrs, 33u);
  // The SQLite driver reports its forward-only cursor as static.
  EXPECT_TRUE(strict_equal(statement.as_map().get(Value::string("cursor-type")),
                           Value::word(sqlite() ? "static" : "forward")));
  EXPECT_TRUE(
      strict_equal(statement.as_map().get(Value::string("row-bind-type")), Value::word("column")));
  Value env = environment_query(*kind.environment());
  EXPECT_EQ(env.as_map().size(), 3u);
}

}  // namespace
// GoogleTest does not run a TEST_P suite until it is instantiated. Where the drivers differ, the
// tests choose the expected value with sqlite().
LORVANE_BOTH_DRIVERS(Ports);

// Needs no driver or connection, hence a plain TEST. A target string passes through unchanged,
// while the host of a URL becomes the DSN.
TEST(PortSpecs, ConnectionStrings) {
  EXPECT_EQ(PortSpec::from_target("driver={X};a=b").connection_string(), "driver={X};a=b");
  EXPECT_EQ(PortSpec::from_url("odbc://queue").connection_string(), "DSN=queue");
  // The scheme matches in any case, but the host keeps its capitals.
  EXPECT_EQ(PortSpec::from_url("ODBC://Queue").host, "Queue");
}

}  // namespace lorvane::odbc::testing
