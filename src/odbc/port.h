// The `odbc` port: how the rest of the program reaches databases. A connection port is made
// from a connection string (or a data source name) and opened; opening it again gives a
// statement port on that connection; SQL text, SQL with rows of parameters, or a catalog
// request is inserted into the statement port, and rows are copied out of it.
//
// The C++ face, in the order a caller uses it:
//
// clang-format off
//   odbc::PortKind odbc;                                   // the registered kind and its environment
//   auto conn = odbc.make_port(
//       odbc::PortSpec::from_target("driver={SQLite3};database=/tmp/q.db;"));
//   conn->open();                                          // connects; raises OdbcError when refused
//   auto stmt = conn->open();                              // a new statement port on it
//   stmt->set("timeout", Value::integer(7200));            // change one statement field
//   Value sql = Value::string("insert into t values (?, ?)");
//   stmt->insert_sql(sql, {row1, row2});                   // one execute for all rows -> affected rows
//   stmt->insert(Value::string("select * from t"));        // -> block of column names
//   Value rows = stmt->copy();                             // all remaining rows, a block of row blocks
//   conn->set_autocommit(false); ...; conn->commit();      // or conn->rollback()
//   conn->close();                                         // closes its statements too
// clang-format on
//
// Keep the same SQL string Value for repeated inserts: a text is prepared again unless it is the
// very string value prepared last. Every failure raises odbc::OdbcError (see errors.h); for
// script/bad-bad, error.diagnostics() are the driver's diagnostic records.
//
// Each action of the port table also exists as a method of Port (open, is_open, insert,
// change, query, copy, length, index, head, tail, next, back, skip, at, is_head, is_tail, pick,
// update, close), and PortKind::perform() dispatches an action by its enum for callers that
// hold actions as data.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "odbc/errors.h"
#include "odbc/records.h"

namespace lorvane::odbc {

// What a port reaches: a full connection string (`target`) or a data source name (`host`).
struct PortSpec {
  std::string target;
  std::string host;
  static PortSpec from_target(std::string connection_string);
  // "odbc://NAME" gives the data source NAME as host.
  static PortSpec from_url(std::string_view url);
  // `target` when set, otherwise "DSN=" and the host.
  std::string connection_string() const;
};

enum class PortAction {
  Open,
  IsOpen,
  Insert,
  Change,
  Query,
  Copy,
  Length,
  Index,
  Head,
  Tail,
  Next,
  Back,
  Skip,
  At,
  IsHead,
  IsTail,
  Pick,
  Update,
  Close
};
std::string_view action_name(PortAction action);
std::optional<PortAction> action_named(std::string_view name);

class Port : public Object, public std::enable_shared_from_this<Port> {
 public:
  Port(std::shared_ptr<EnvironmentRecord> environment, PortSpec spec);
  std::string type_name() const override { return "port"; }
  std::string form() const override;

  const PortSpec& spec() const { return spec_; }
  // The record the port drives; null while closed.
  const std::shared_ptr<Record>& state() const { return state_; }
  std::optional<RecordType> kind() const;

  // Actions.
  std::shared_ptr<Port> open();
  bool is_open() const { return state_ != nullptr; }
  // `part`: rows per fetch for the result of this request (statement ports).
  Value insert(const Value& request, std::optional<int> part = std::nullopt);
  std::shared_ptr<Port> change(const Value& assignments);
  Value query();
  Value copy();
  Value length();
  Value index();
  Value head();
  Value tail();
  Value next();
  Value back();
  Value skip(int n);
  Value at(int n);
  Value is_head();
  Value is_tail();
  Value pick(const Value& column);
  Value update();
  void close();

  // Conveniences over the actions.
  // The request [sql row1 row2 ...]; `sql` should be the same Value on every call.
  Value insert_sql(const Value& sql, const std::vector<Value>& rows = {});
  void set(std::string_view field, const Value& value);  // change with one field
  void set_autocommit(bool on) { set("commit?", Value::logic(on)); }
  void commit();
  void rollback();

  // The state record by kind; raise access/no-port-action when the port is of another kind
  // and access/not-open when closed.
  ConnectionRecord& connection();
  StatementRecord& statement();
  CursorRecord& cursor();

 private:
  std::shared_ptr<EnvironmentRecord> environment_;
  PortSpec spec_;
  std::shared_ptr<Record> state_;

  Record& require_open();
  [[noreturn]] void no_action();
  Value retrieve(int direction, std::int64_t offset);
  Value insert_into_connection(const Value& request);
  Value insert_into_statement(const Value& request, std::optional<int> part);
  void close_statement_port();
};

// The port kind `odbc` (name "ODBC", title "ODBC") with the shared environment as its state.
class PortKind {
 public:
  PortKind();
  static constexpr std::string_view name = "ODBC";
  static constexpr std::string_view title = "ODBC";
  const std::shared_ptr<EnvironmentRecord>& environment() const { return environment_; }
  std::shared_ptr<Port> make_port(PortSpec spec) const;
  // The dispatch table: runs an action with its arguments (insert: request and optional part;
  // change: assignments; skip, at: the count; pick: the column). The result of actions that
  // return a port is the port as a value; of close, none.
  static Value perform(Port& port, PortAction action, std::span<const Value> args = {});

 private:
  std::shared_ptr<EnvironmentRecord> environment_;
};

}  // namespace lorvane::odbc
