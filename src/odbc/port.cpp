// The port actions over the records and routines.
#include "odbc/port.h"

#include <algorithm>

#include "odbc/environment.h"
#include "odbc/metadata.h"
#include "odbc/request.h"
#include "odbc/routines.h"

namespace lorvane::odbc {

using detail::Direction;

PortSpec PortSpec::from_target(std::string connection_string) {
  PortSpec s;
  s.target = std::move(connection_string);
  return s;
}

PortSpec PortSpec::from_url(std::string_view url) {
  PortSpec s;
  constexpr std::string_view scheme = "odbc://";
  if (url.size() >= scheme.size() && equal_ignoring_case(url.substr(0, scheme.size()), scheme)) {
    url.remove_prefix(scheme.size());
  }
  s.host = std::string(url);
  return s;
}

// An empty target counts as not set, so a spec with neither field filled gives just "DSN=".
std::string PortSpec::connection_string() const {
  return !target.empty() ? target : "DSN=" + host;
}

namespace {
// Both lookups below scan this table, so a new PortAction needs a row here: without one
// action_name gives an empty text and action_named cannot find it.
constexpr std::pair<PortAction, std::string_view> action_names[] = {
    {PortAction::Open, "open"},      {PortAction::IsOpen, "open?"}, {PortAction::Insert, "insert"},
    {PortAction::Change, "change"},  {PortAction::Query, "query"},  {PortAction::Copy, "copy"},
    {PortAction::Length, "length?"}, {PortAction::Index, "index?"}, {PortAction::Head, "head"},
    {PortAction::Tail, "tail"},      {PortAction::Next, "next"},    {PortAction::Back, "back"},
    {PortAction::Skip, "skip"},      {PortAction::At, "at"},        {PortAction::IsHead, "head?"},
    {PortAction::IsTail, "tail?"},   {PortAction::Pick, "pick"},    {PortAction::Update, "update"},
    {PortAction::Close, "close"}};
}  // namespace

std::string_view action_name(PortAction action) {
  for (const auto& [a, n] : action_names) {
    if (a == action) return n;
  }
  return "";
}

// Case does not matter but the question mark does: "OPEN?" gives IsOpen, "open" gives Open. An
// unknown name gives nullopt rather than an error.
std::optional<PortAction> action_named(std::string_view name) {
  for (const auto& [a, n] : action_names) {
    if (equal_ignoring_case(n, name)) return a;
  }
  return std::nullopt;
}

Port::Port(std::shared_ptr<EnvironmentRecord> environment, PortSpec spec)
    : environment_(std::move(environment)), spec_(std::move(spec)) {}

std::string Port::form() const {
  auto k = kind();
  return k ? "odbc " + std::string(record_type_name(*k)) + " port" : "odbc port (closed)";
}

std::optional<RecordType> Port::kind() const {
  if (!state_) return std::nullopt;
  return state_->type;
}

// A null state_ is the one sign of a closed port. The error carries the port itself through
// shared_from_this, so a port has to be owned by a shared_ptr, as make_port and open() arrange; on
// any other port the call throws std::bad_weak_ptr instead.
Record& Port::require_open() {
  if (!state_) raise_odbc(ErrorId::NotOpen, {Value::object(shared_from_this())});
  return *state_;
}

void Port::no_action() {
  raise_odbc(ErrorId::NoPortAction, {Value::object(shared_from_this())});
}

// The type tag is checked before the static_cast, which checks nothing itself. The record's type
// field must therefore match its real class; statement() and cursor() rest on the same rule.
ConnectionRecord& Port::connection() {
  if (require_open().type != RecordType::Connection) no_action();
  return static_cast<ConnectionRecord&>(*state_);
}

StatementRecord& Port::statement() {
  if (require_open().type != RecordType::Statement) no_action();
  return static_cast<StatementRecord&>(*state_);
}

CursorRecord& Port::cursor() {
  if (require_open().type != RecordType::Cursor) no_action();
  return static_cast<CursorRecord&>(*state_);
}

// What opens depends on the state: a closed port connects and returns itself, a connection port
// returns a new statement port, a statement port returns a new cursor port, and a cursor port
// refuses.
std::shared_ptr<Port> Port::open() {
  if (!state_) {
    // A closed connection port: connect.
    EnvironmentRecord& env = *environment_;
    // Takes one use of the environment, given back by free_odbc either in the handler below or
    // when the connection port closes. It stands outside the try, so a failure here does not
    // release a use that was never gained.
    init_odbc(env);
    auto conn = std::make_shared<ConnectionRecord>();
    // Set before the first driver call on the record, because checked() consults the seam of the
    // record it is given.
    conn->seam = env.seam;
    try {
      detail::open_connection(env, *conn, spec_.connection_string());
    } catch (const Error&) {
      // A refused connection gives its handle and its use of the environment back, so that a
      // caller that retries does not leak both on every attempt.
      try {
        detail::close_connection(*conn);
        free_odbc(env);
      } catch (const Error&) {
        // The refusal is the error the caller needs; the release's own diagnostics stay in
        // the records.
      }
      throw;
    }
    // The record is listed and becomes the state only once the connection stands, so after a
    // refusal the port is still closed and open() can be called on it again.
    env.connections.push_back(conn);
    conn->environment = environment_;
    conn->port = weak_from_this();
    state_ = conn;
    return shared_from_this();
  }
  switch (state_->type) {
    case RecordType::Connection: {
      auto conn = std::static_pointer_cast<ConnectionRecord>(state_);
      auto stmt = std::make_shared<StatementRecord>();
      stmt->seam = conn->seam;
      auto port = std::make_shared<Port>(environment_, spec_);
      // Runs before any linking: if it raises, the connection's list is untouched and the new port
      // is simply dropped. Afterwards the connection lists the record and the record knows its
      // port, which is how close() on the connection finds the statement ports.
      detail::open_statement(*conn, *stmt);
      conn->statements.push_back(stmt);
      stmt->connection = conn;
      port->state_ = stmt;
      stmt->port = port;
      return port;
    }
    case RecordType::Statement: {
      auto stmt = std::static_pointer_cast<StatementRecord>(state_);
      // A statement has room for one cursor. A second open raises no-port-action until the cursor
      // port is closed, which empties stmt->cursor.
      if (stmt->cursor) no_action();
      auto cur = std::make_shared<CursorRecord>();
      cur->seam = stmt->seam;
      auto port = std::make_shared<Port>(environment_, spec_);
      stmt->cursor = cur;
      cur->statement = stmt;
      port->state_ = cur;
      cur->port = port;
      return port;
    }
    default:
      no_action();
  }
}

Value Port::insert(const Value& request, std::optional<int> part) {
  Record& r = require_open();
  if (r.type == RecordType::Connection) return insert_into_connection(request);
  if (r.type == RecordType::Statement) return insert_into_statement(request, part);
  no_action();
}

Value Port::insert_into_connection(const Value& request) {
  ConnectionRecord& conn = connection();
  // A lone value is wrapped so that commit and [commit] take the same path. The word must be the
  // only element: [commit x] ends in invalid-arg. A block that starts with a string is translated
  // by its first element and the rest is ignored.
  Value block = request.is_block() ? request : Value::block({request});
  const auto& values = block.as_block().values();
  if (values.size() == 1 && values[0].is_any_word()) {
    if (equal_ignoring_case(values[0].spelling(), "commit")) {
      detail::end_transaction(conn, true);
      return Value();
    }
    if (equal_ignoring_case(values[0].spelling(), "rollback")) {
      detail::end_transaction(conn, false);
      return Value();
    }
  }
  if (!values.empty() && values[0].is_string()) {
    return Value::string(detail::translate_statement(conn, values[0].as_string()));
  }
  raise_odbc(ErrorId::InvalidArg, {request});
}

namespace {

// Clears what the previous request left before a new one runs. It does not itself touch stmt.sql,
// which insert_into_statement compares afterwards to decide whether the text must be prepared
// again.
void reset_statement(StatementRecord& stmt) {
  detail::free_parameters(stmt);
  detail::free_columns(stmt);
  stmt.columns.clear();
  detail::free_statement(stmt);
}

// Skips the driver call when the recorded size already fits. After an insert of 3 rows the record
// holds 3, so a following request without rows sets it back to 1. The record changes only after
// the call returns, so a failed change is tried again next time.
void set_paramset_size(StatementRecord& stmt, std::size_t rows) {
  if (stmt.paramset_size == rows) return;
  detail::set_statement(stmt, 22 /* SQL_ATTR_PARAMSET_SIZE */, static_cast<std::intptr_t>(rows), 0);
  stmt.paramset_size = rows;
}

}  // namespace

Value Port::insert_into_statement(const Value& request, std::optional<int> part) {
  StatementRecord& stmt = statement();
  // Catalog requests are tried first; only what does not match one is read as SQL.
  if (auto catalog = match_catalog_request(request)) {
    reset_statement(stmt);
    // A given part stays in stmt.window, so later requests without one go on using it.
    if (part) stmt.window = *part;
    // Forgets the prepared text, so SQL that follows a catalog request is prepared again even if
    // it is the same string value as before.
    stmt.sql = Value();
    set_paramset_size(stmt, 1);
    detail::catalog_statement(stmt, catalog->padded, catalog->strict);
    return detail::describe_result(stmt);
  }
  auto sql = sql_request(request);
  // Raised before the reset, so a request that is not understood leaves the previous result and
  // its columns in place.
  if (!sql) raise_odbc(ErrorId::InvalidArg, {request});
  reset_statement(stmt);
  if (part) stmt.window = *part;
  // Compares addresses, not characters: equal text held in another string value counts as new and
  // is prepared again.
  const bool same = stmt.sql.is_string() && &stmt.sql.as_string() == &sql->text.as_string();
  if (!same) {
    detail::prepare_statement(stmt, sql->text.as_string());
    stmt.sql = sql->text;
  }
  if (!sql->rows.empty()) {
    // bind_parameters takes the number of placeholders from the first row and indexes every row by
    // it, so a shorter row would be read past its end. The check has to come before the binding.
    check_parameter_rows(sql->rows);
    detail::bind_parameters(stmt, sql->rows);
  } else {
    set_paramset_size(stmt, 1);
  }
  detail::execute_statement(stmt);
  return detail::describe_result(stmt);
}

std::shared_ptr<Port> Port::change(const Value& assignments) {
  Record& r = require_open();
  // The evaluated fields decide what happens, but errors carry the assignments as the caller gave
  // them.
  const Value fields = assignments.is_block() ? evaluate_assignments(assignments) : assignments;
  switch (r.type) {
    case RecordType::Connection:
      if (fields.is_block())
        assign_fields(r, fields);
      else if (fields.is_string())
        r.assign("catalog", fields);
      else
        raise_odbc(ErrorId::InvalidArg, {assignments});
      break;
    case RecordType::Statement:
      if (fields.is_block())
        assign_fields(r, fields);
      else
        raise_odbc(ErrorId::InvalidArg, {assignments});
      break;
    case RecordType::Cursor: {
      // A cursor port passes a block of fields on to its statement, while a string names the
      // cursor. When the statement record is gone, there is nothing to change and the action is
      // refused.
      auto stmt = cursor().statement.lock();
      if (!stmt) no_action();
      if (fields.is_block())
        assign_fields(*stmt, fields);
      else if (fields.is_string())
        detail::name_cursor(*stmt, fields.as_string());
      else
        raise_odbc(ErrorId::InvalidArg, {assignments});
      break;
    }
    default:
      no_action();
  }
  return shared_from_this();
}

Value Port::query() {
  Record& r = require_open();
  if (r.type == RecordType::Statement) return about_entity(r, false);
  if (r.type != RecordType::Connection) no_action();
  Value infos = about_entity(r, true);
  Value attrs = about_entity(r, false);
  std::vector<Map::Entry> entries = infos.as_map().entries();
  for (const auto& e : attrs.as_map().entries()) entries.push_back(e);
  // Both maps are merged into one, ordered by name without regard to case. The sort is stable, so
  // where two names fold alike the entry from infos stays ahead of the one from attrs.
  std::stable_sort(entries.begin(), entries.end(), [](const Map::Entry& a, const Map::Entry& b) {
    return fold_case(a.key.as_string()) < fold_case(b.key.as_string());
  });
  Value merged = Value::empty_map();
  for (auto& e : entries) merged.as_map().put(e.key, e.value);
  return merged;
}

// The int is a Direction that the callers cast and that is cast back here, so only values of that
// enum may be passed. statement() refuses a port of another kind.
Value Port::retrieve(int direction, std::int64_t offset) {
  return detail::retrieve_columns(statement(), static_cast<Direction>(direction), offset);
}

Value Port::copy() {
  if (require_open().type != RecordType::Statement) no_action();
  return retrieve(static_cast<int>(Direction::All), 0);
}

// For a statement this is the recorded length of its result, for a cursor the number of rows in
// the last rowset, or none once the statement is gone.
Value Port::length() {
  Record& r = require_open();
  if (r.type == RecordType::Statement) return statement().length;
  if (r.type == RecordType::Cursor) {
    auto stmt = cursor().statement.lock();
    return stmt ? stmt->fetched : Value();
  }
  no_action();
}

Value Port::index() {
  Record& r = require_open();
  if (r.type == RecordType::Statement) return statement().position;
  if (r.type == RecordType::Cursor) return Value::integer(cursor().position);
  no_action();
}

namespace {

// Before anything is fetched the count is 0, which makes move_cursor refuse every target.
int fetched_rows(const StatementRecord& stmt) {
  return stmt.fetched.is_integer() ? stmt.fetched.as_integer() : 0;
}

// Moves within the last rowset: nothing moves when the target row is outside it.
Value move_cursor(CursorRecord& cur, int target) {
  // Rows count from 1. With 10 rows fetched and the cursor on row 10, next() asks for row 11, no
  // driver call is made and the answer is 10 again, so a caller sees the end of the rowset as an
  // unchanged number.
  auto stmt = cur.statement.lock();
  if (stmt && target >= 1 && target <= fetched_rows(*stmt)) detail::set_cursor(*stmt, target);
  return Value::integer(cur.position);
}

}  // namespace

Value Port::head() {
  Record& r = require_open();
  if (r.type == RecordType::Statement) return retrieve(static_cast<int>(Direction::Head), 0);
  if (r.type == RecordType::Cursor) return move_cursor(cursor(), 1);
  no_action();
}

Value Port::tail() {
  Record& r = require_open();
  if (r.type == RecordType::Statement) return retrieve(static_cast<int>(Direction::Tail), 0);
  if (r.type == RecordType::Cursor) {
    auto stmt = cursor().statement.lock();
    // Without a statement the target is 0, which is out of range, so the position is returned
    // unchanged.
    return move_cursor(cursor(), stmt ? fetched_rows(*stmt) : 0);
  }
  no_action();
}

// The step differs by kind: a statement passes its whole window as the offset and fetches, a
// cursor moves one row within what is already fetched. back() mirrors this.
Value Port::next() {
  Record& r = require_open();
  if (r.type == RecordType::Statement)
    return retrieve(static_cast<int>(Direction::Next), statement().window);
  if (r.type == RecordType::Cursor) return move_cursor(cursor(), cursor().position + 1);
  no_action();
}

Value Port::back() {
  Record& r = require_open();
  if (r.type == RecordType::Statement)
    return retrieve(static_cast<int>(Direction::Back), statement().window);
  if (r.type == RecordType::Cursor) return move_cursor(cursor(), cursor().position - 1);
  no_action();
}

// On a statement a count of 0 goes out as Direction::At, other counts, negative ones too, as Skip.
// On a cursor at row 3, -2 leads to row 1, while -3 gives row 0 and moves nothing.
Value Port::skip(int n) {
  Record& r = require_open();
  if (r.type == RecordType::Statement)
    return retrieve(static_cast<int>(n == 0 ? Direction::At : Direction::Skip), n);
  if (r.type == RecordType::Cursor) return move_cursor(cursor(), cursor().position + n);
  no_action();
}

Value Port::at(int n) {
  Record& r = require_open();
  if (r.type == RecordType::Statement) {
    StatementRecord& stmt = statement();
    // Clamps the row for a statement: -4 becomes 0, and with a length of 50 a request for 80
    // becomes 50. With a negative length 80 is passed as it is. A cursor does not clamp; a row
    // outside the rowset leaves it where it is.
    std::int64_t row = std::max(0, n);
    // The affected-row count bounds the row only when the driver knows it.
    if (stmt.length.is_number() && stmt.length.as_float() >= 0)
      row = std::min<std::int64_t>(row, static_cast<std::int64_t>(stmt.length.as_float()));
    return retrieve(static_cast<int>(Direction::At), row);
  }
  if (r.type == RecordType::Cursor) return move_cursor(cursor(), n);
  no_action();
}

Value Port::is_head() {
  Record& r = require_open();
  if (r.type == RecordType::Statement) {
    const auto& p = statement().position;
    // None, rather than false, while the statement has no position.
    return p.is_integer() ? Value::logic(p.as_integer() == 1) : Value();
  }
  if (r.type == RecordType::Cursor) return Value::logic(cursor().position == 1);
  no_action();
}

Value Port::is_tail() {
  Record& r = require_open();
  if (r.type == RecordType::Statement) {
    StatementRecord& stmt = statement();
    if (!stmt.position.is_integer() || !stmt.length.is_number()) return Value();
    // True when the rowset that starts at position reaches the last row. With a window of 10 and a
    // length of 50, position 41 gives 10 - 1 + 41 = 50 and is the tail; position 31 gives 40 and
    // is not.
    return Value::logic(stmt.length.as_float() <= stmt.window - 1 + stmt.position.as_integer());
  }
  if (r.type == RecordType::Cursor) {
    auto stmt = cursor().statement.lock();
    return Value::logic(stmt && cursor().position == fetched_rows(*stmt));
  }
  no_action();
}

Value Port::pick(const Value& column) {
  Record& r = require_open();
  std::shared_ptr<StatementRecord> stmt;
  if (r.type == RecordType::Statement)
    stmt = std::static_pointer_cast<StatementRecord>(state_);
  else if (r.type == RecordType::Cursor)
    stmt = cursor().statement.lock();
  if (!stmt) no_action();
  int number = 0;
  // An integer goes through unchanged as the ODBC column number. A string is compared with the
  // column names and a word with their word forms, both ignoring case; the loop stops at the first
  // match, so of duplicate names the leftmost wins.
  if (column.is_integer()) {
    number = column.as_integer();
  } else {
    for (std::size_t i = 0; i < stmt->columns.size() && number == 0; ++i) {
      const auto& c = stmt->columns[i];
      if (column.is_string() && equal_ignoring_case(c.name, column.as_string()))
        number = static_cast<int>(i) + 1;
      if (column.is_any_word() && c.word_name.is_word() &&
          equal_ignoring_case(c.word_name.spelling(), column.spelling()))
        number = static_cast<int>(i) + 1;
    }
    // Tested before the bookmark shift, because 0 is a valid number after it: with bookmarks on,
    // the first record is ODBC column 0, and the third record, found as 3, becomes 2.
    if (number == 0) raise_odbc(ErrorId::InvalidArg, {column});
    if (stmt->bookmarks) --number;  // the ODBC number of the record found
  }
  return detail::fetch_value(*stmt, number);
}

// Moves on to the next result of the same execution. The buffers and column records describe the
// previous result, so they go before the new one is described; when no result follows, they stay
// as they are and none is returned.
Value Port::update() {
  StatementRecord& stmt = statement();
  if (!detail::more_results(stmt)) return Value();
  detail::free_parameters(stmt);
  detail::free_columns(stmt);
  stmt.columns.clear();
  return detail::describe_result(stmt);
}

// Also called by close() of the connection port for each statement port still open. The local stmt
// keeps the record alive while the list entry and state_ are dropped. If a driver call raises, the
// unlinking below does not run, so the port stays open and listed.
void Port::close_statement_port() {
  auto stmt = std::static_pointer_cast<StatementRecord>(state_);
  if (stmt->cursor) {
    // Closing the cursor port already empties stmt->cursor; the reset below covers a cursor whose
    // port no longer exists.
    if (auto cursor_port = stmt->cursor->port.lock()) cursor_port->close();
    stmt->cursor.reset();
  }
  detail::free_parameters(*stmt);
  detail::free_columns(*stmt);
  detail::free_statement(*stmt);
  detail::close_statement(*stmt);
  if (auto conn = stmt->conn()) {
    auto& list = conn->statements;
    list.erase(std::remove(list.begin(), list.end(), stmt), list.end());
  }
  stmt->connection.reset();
  state_.reset();
}

void Port::close() {
  Record& r = require_open();
  switch (r.type) {
    case RecordType::Connection: {
      auto conn = std::static_pointer_cast<ConnectionRecord>(state_);
      // Takes the front each time instead of iterating, because close_statement_port erases its
      // own record from this very list. A record without a live port is erased here, or the loop
      // would never end. Statements go before the connection because their handles belong to it.
      while (!conn->statements.empty()) {
        auto stmt = conn->statements.front();
        auto port = stmt->port.lock();
        if (port && port->state_ == stmt) {
          port->close_statement_port();
        } else {
          conn->statements.erase(conn->statements.begin());
        }
      }
      detail::close_connection(*conn);
      auto& list = environment_->connections;
      list.erase(std::remove(list.begin(), list.end(), conn), list.end());
      state_.reset();
      // Gives back the use of the environment that open() took with init_odbc, and comes last,
      // after the connection handle is closed.
      free_odbc(*environment_);
      break;
    }
    case RecordType::Statement:
      close_statement_port();
      break;
    case RecordType::Cursor: {
      auto cur = std::static_pointer_cast<CursorRecord>(state_);
      // Empties the statement's cursor slot, so the statement port can open another cursor.
      if (auto stmt = cur->statement.lock()) stmt->cursor.reset();
      cur->statement.reset();
      state_.reset();
      break;
    }
    default:
      no_action();
  }
}

// Builds [sql row1 row2 ...] and goes through insert(), so the prepared text is reused only when
// sql is the same string value as in the previous call.
Value Port::insert_sql(const Value& sql, const std::vector<Value>& rows) {
  std::vector<Value> request{sql};
  request.insert(request.end(), rows.begin(), rows.end());
  return insert(Value::block(std::move(request)));
}

void Port::set(std::string_view field, const Value& value) {
  change(Value::block({Value::set_word(field), value}));
}

// Reaches end_transaction only on a connection port, where insert() recognises the single word;
// rollback() works the same way.
void Port::commit() {
  insert(Value::block({Value::word("commit")}));
}
void Port::rollback() {
  insert(Value::block({Value::word("rollback")}));
}

PortKind::PortKind() : environment_(std::make_shared<EnvironmentRecord>()) {}

// Each port made here shares the kind's one environment, and so do the statement and cursor ports
// opened from it.
std::shared_ptr<Port> PortKind::make_port(PortSpec spec) const {
  return std::make_shared<Port>(environment_, std::move(spec));
}

Value PortKind::perform(Port& port, PortAction action, std::span<const Value> args) {
  // A missing argument reads as none, and a count that is not an integer as 0, so skip without
  // arguments acts as skip(0). Surplus arguments are ignored.
  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : Value(); };
  auto count = [&] { return arg(0).is_integer() ? arg(0).as_integer() : 0; };
  switch (action) {
    case PortAction::Open:
      return Value::object(port.open());
    case PortAction::IsOpen:
      return Value::logic(port.is_open());
    case PortAction::Insert: {
      std::optional<int> part;
      // Without an integer here part stays empty, and the statement keeps the window it had.
      if (arg(1).is_integer()) part = arg(1).as_integer();
      return port.insert(arg(0), part);
    }
    case PortAction::Change:
      return Value::object(port.change(arg(0)));
    case PortAction::Query:
      return port.query();
    case PortAction::Copy:
      return port.copy();
    case PortAction::Length:
      return port.length();
    case PortAction::Index:
      return port.index();
    case PortAction::Head:
      return port.head();
    case PortAction::Tail:
      return port.tail();
    case PortAction::Next:
      return port.next();
    case PortAction::Back:
      return port.back();
    case PortAction::Skip:
      return port.skip(count());
    case PortAction::At:
      return port.at(count());
    case PortAction::IsHead:
      return port.is_head();
    case PortAction::IsTail:
      return port.is_tail();
    case PortAction::Pick:
      return port.pick(arg(0));
    case PortAction::Update:
      return port.update();
    case PortAction::Close:
      port.close();
      return Value();
  }
  return Value();
}

}  // namespace lorvane::odbc
