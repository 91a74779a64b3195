// Result windows, fetch directions, long columns, column names and row shapes.
#include "odbc_fixture.h"

namespace lorvane::odbc::testing {
namespace {

using Fetch = OdbcTest;

std::size_t size_of(const Value& block) {
  return block.as_block().size();
}

class FetchRows : public OdbcTest {
 protected:
  // A statement port that scrolls. The cursor type can only be set before a statement's first
  // request: the driver manager refuses it afterwards (24000).
  std::shared_ptr<Port> scrolling(int window) {
    auto port = conn->open();
    port->set("access", Value::word("static"));
    port->set("window", Value::integer(window));
    return port;
  }
  // A table of 25 numbered rows, filled in one transaction.
  std::string numbers() {
    auto t = table("numbers");
    run("create table " + t + " (n integer)");
    std::vector<Value> rows;
    for (int i = 1; i <= 25; ++i) rows.push_back(Value::block({Value::integer(i)}));
    conn->set_autocommit(false);
    stmt->insert_sql(Value::string("insert into " + t + " values (?)"), rows);
    conn->commit();
    conn->set_autocommit(true);
    return t;
  }
};

TEST_P(FetchRows, AllFetchesEveryWindowAndLeavesTheLastCount) {
  auto t = numbers();
  stmt->set("window", Value::integer(10));
  run("select n from " + t + " order by n");
  Value rows = stmt->copy();
  ASSERT_EQ(size_of(rows), 25u);
  EXPECT_EQ(rows.as_block().values()[24].as_block().values()[0].as_integer(), 25);
  EXPECT_TRUE(rows.as_block().values()[0].new_line());
  EXPECT_TRUE(strict_equal(stmt->statement().fetched, Value::integer(5)));
  EXPECT_EQ(size_of(stmt->next()), 0u);
  EXPECT_TRUE(strict_equal(stmt->statement().fetched, Value::integer(5)));
}

TEST_P(FetchRows, NextWalksWindowByWindow) {
  auto t = numbers();
  run("select n from " + t + " order by n");
  stmt->insert(Value::string("select n from " + t + " order by n"), 10);  // part: 10 rows per fetch
  EXPECT_EQ(stmt->statement().window, 10);
  EXPECT_EQ(size_of(stmt->next()), 10u);
  Value second = stmt->next();
  ASSERT_EQ(size_of(second), 10u);
  EXPECT_EQ(second.as_block().values()[0].as_block().values()[0].as_integer(), 11);
  EXPECT_EQ(size_of(stmt->next()), 5u);
}

TEST_P(FetchRows, ScrollingOnAStaticCursor) {
  auto t = numbers();
  auto scroll = scrolling(5);
  scroll->insert(Value::string("select n from " + t + " order by n"));
  auto first = [](const Value& rows) {
    return rows.as_block().values().at(0).as_block().values().at(0).as_integer();
  };
  EXPECT_EQ(first(scroll->tail()), 21);
  EXPECT_EQ(first(scroll->head()), 1);
  if (sqlite()) {
    // The SQLite driver reports the row number as unknown (-2) and 0 affected rows for a
    // SELECT, and `at` is bounded by the affected-row count: no rows.
    EXPECT_TRUE(strict_equal(scroll->index(), Value::integer(-2)));
    EXPECT_TRUE(strict_equal(scroll->is_head(), Value::logic(false)));
    EXPECT_EQ(size_of(scroll->at(12)), 0u);
    scroll->at(0);
  } else {
    EXPECT_TRUE(scroll->is_head().is_true());
    EXPECT_EQ(first(scroll->at(12)), 12);
  }
  if (!sqlite()) {
    EXPECT_EQ(first(scroll->skip(3)), 15);
  }
  // skip 0 asks for absolute row 0, before the first row: no rows.
  EXPECT_EQ(size_of(scroll->skip(0)), 0u);
}

TEST_P(FetchRows, CursorMovesWithinTheRowset) {
  auto t = numbers();
  auto scroll = scrolling(5);
  auto cursor = scroll->open();
  EXPECT_THROW(scroll->open(), OdbcError);  // one cursor per statement
  scroll->insert(Value::string("select n from " + t + " order by n"));
  scroll->next();
  EXPECT_TRUE(strict_equal(cursor->index(), Value::integer(0)));
  EXPECT_TRUE(strict_equal(cursor->length(), Value::integer(5)));
  cursor->tail();
  EXPECT_TRUE(cursor->is_tail().is_true());
  cursor->back();
  EXPECT_TRUE(strict_equal(cursor->index(), Value::integer(4)));
  cursor->skip(10);  // outside the rowset: nothing moves
  EXPECT_TRUE(strict_equal(cursor->index(), Value::integer(4)));
  cursor->close();
  EXPECT_FALSE(cursor->is_open());
  EXPECT_FALSE(scroll->statement().cursor);
}

TEST_P(Fetch, LongColumnsWithAndWithoutLimit) {
  auto t = table("longs");
  run("create table " + t + " (id integer, body text)");
  const std::string long_text(9000, 'x');
  stmt->insert_sql(Value::string("insert into " + t + " values (?, ?)"),
                   {Value::block({Value::integer(1), Value::string(long_text)}),
                    Value::block({Value::integer(2), Value()})});
  Value sql = Value::string("select body from " + t + " order by id");
  stmt->insert(sql);
  Value rows = stmt->copy();
  ASSERT_EQ(size_of(rows), 2u);
  EXPECT_EQ(rows.as_block().values()[0].as_block().values()[0].as_string().size(),
            8162u);  // cut to the limit
  EXPECT_THROW(stmt->pick(Value::integer(1)),
               OdbcError);  // after the last row there is no current row
  EXPECT_TRUE(rows.as_block().values()[1].as_block().values()[0].is_none());

  stmt->set("limit", Value());
  stmt->set("window", Value::integer(1));
  stmt->insert(sql);
  Value first = stmt->next();
  EXPECT_TRUE(strict_equal(first.as_block().values().at(0).as_block().values().at(0),
                           Value::word("deferred")));
  // Read whole in pieces, by the column's word name (a second read of the same value is empty).
  EXPECT_TRUE(stmt->pick(Value::word("body")).as_string() == long_text);
  // NULL stays none also when the column is read on demand.
  Value second = stmt->next();
  EXPECT_TRUE(second.as_block().values().at(0).as_block().values().at(0).is_none());
}

TEST_P(Fetch, ColumnNamesAsWordsOrAsReported) {
  auto t = table("names");
  run("create table " + t + " (CustomerID integer)");
  Value words = run("select CustomerID, count(*) from " + t + " group by CustomerID");
  ASSERT_EQ(size_of(words), 2u);
  // PostgreSQL folds unquoted names to lower case (customerid); SQLite keeps them.
  EXPECT_TRUE(strict_equal(words.as_block().values()[0],
                           Value::word(sqlite() ? "customer-id" : "customerid")));
  if (sqlite()) {  // PostgreSQL names the column count
    EXPECT_TRUE(words.as_block().values()[1].is_string());
    EXPECT_EQ(words.as_block().values()[1].as_string(), "count(*)");
  }
  conn->set("names?", Value::logic(true));
  Value names = run("select CustomerID from " + t);
  EXPECT_TRUE(strict_equal(names.as_block().values()[0],
                           Value::string(sqlite() ? "CustomerID" : "customerid")));
}

TEST_P(Fetch, FlatRowsAndEmptyCopyAfterInsert) {
  auto t = table("flat");
  run("create table " + t + " (a integer, b integer)");
  EXPECT_TRUE(strict_equal(run("insert into " + t + " values (1, 2)"), Value::integer(1)));
  EXPECT_TRUE(stmt->statement().cols.is_none());
  EXPECT_EQ(size_of(stmt->copy()), 0u);
  run("insert into " + t + " values (3, 4)");
  stmt->set("flat?", Value::logic(true));
  run("select a, b from " + t + " order by a");
  Value flat = stmt->copy();
  ASSERT_EQ(size_of(flat), 4u);
  EXPECT_TRUE(flat.as_block().values()[0].new_line());
  EXPECT_FALSE(flat.as_block().values()[1].new_line());
  EXPECT_TRUE(flat.as_block().values()[2].new_line());
  EXPECT_TRUE(stmt->update().is_none());  // no further result set
}

TEST_P(Fetch, UpdateThatTouchesNoRow) {
  auto t = table("empty");
  run("create table " + t + " (a integer)");
  EXPECT_TRUE(strict_equal(run("update " + t + " set a = 1 where a = 2"), Value::integer(0)));
  EXPECT_TRUE(strict_equal(stmt->length(), Value::integer(0)));
}

}  // namespace
LORVANE_BOTH_DRIVERS(Fetch);
LORVANE_BOTH_DRIVERS(FetchRows);
}  // namespace lorvane::odbc::testing
