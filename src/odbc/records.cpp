// Record fields, their presentation as values, and the validation of assigned fields.
#include "odbc/records.h"

#include <fmt/format.h>

#include <algorithm>

#include "odbc/errors.h"
#include "odbc/port.h"
#include "odbc/routines.h"

namespace lorvane::odbc {

// The same words serve the `type` field, type_name() and form(). The return after the switch only
// answers for a value outside the enumeration.
std::string_view record_type_name(RecordType type) {
  switch (type) {
    case RecordType::Environment:
      return "environment";
    case RecordType::Connection:
      return "connection";
    case RecordType::Statement:
      return "statement";
    case RecordType::Cursor:
      return "cursor";
  }
  return "record";
}

// fmt prints a pointer as hexadecimal, so address 255 reads "handle 0xff".
std::string HandleObject::form() const {
  return fmt::format("handle {}", address_);
}
// The object stores the bare address and does not keep the buffer or ODBC handle behind it alive.
Value handle_value(const void* address) {
  return address == nullptr ? Value() : Value::object(std::make_shared<HandleObject>(address));
}

std::string_view access_word(Access access) {
  switch (access) {
    case Access::Default:
      return "default";
    case Access::Forward:
      return "forward";
    case Access::Static:
      return "static";
    case Access::Dynamic:
      return "dynamic";
    case Access::Keyset:
      return "keyset";
  }
  return "forward";
}

namespace {

// Builds the description of accepted kinds that goes into an expect-type error as its last
// argument.
Value kinds(std::initializer_list<std::string_view> words) {
  std::vector<Value> v;
  for (auto w : words) v.push_back(Value::word(w));
  return Value::block(std::move(v));
}
Value logic_or_none() {
  return kinds({"logic!", "|", "none!"});
}
// The block nests the alternatives: not negative? [integer! | time!] | none!.
Value positive_timeout() {
  return Value::block({Value::word("not"), Value::word("negative?"),
                       kinds({"integer!", "|", "time!"}), Value::word("|"), Value::word("none!")});
}

// Does not return, so the assign() methods can check first and store on the next line. A refused
// value therefore never reaches the field.
[[noreturn]] void expect_type(std::string_view field, Value accepted) {
  raise_odbc(ErrorId::ExpectType, {Value::word("the"), Value::word(field), std::move(accepted)});
}
[[noreturn]] void locked(std::string_view field) {
  raise_odbc(ErrorId::LockedWord, {Value::word(field)});
}

// One component above zero is enough for a time: 0:00:00 fails, while half a second passes through
// its nanoseconds. None gives false, so callers that accept none test for it beforehand.
bool positive_number_or_time(const Value& v) {
  if (v.is_integer()) return v.as_integer() > 0;
  if (v.is(Kind::Time)) {
    const auto& t = v.as_time();
    return t.hour > 0 || t.minute > 0 || t.second > 0 || t.nanosecond > 0;
  }
  return false;
}

// The record holds its port weakly; once the port is gone the field reads as none.
Value port_value(const std::weak_ptr<Port>& port) {
  auto p = port.lock();
  return p ? Value::object(p) : Value();
}

// A new block is built on each read, so changing that block does not add to or remove from the
// record's own list.
template <class T>
Value record_list(const std::vector<std::shared_ptr<T>>& list) {
  std::vector<Value> v;
  v.reserve(list.size());
  for (const auto& r : list) v.push_back(Value::object(r));
  return Value::block(std::move(v));
}

}  // namespace

// Common fields.
std::string Record::form() const {
  return fmt::format("{} record", record_type_name(type));
}

// Derived records append their own names to these six, which keeps the common fields in front. A
// name added here needs a branch in get() too, or it reads as none.
std::vector<std::string_view> Record::field_names() const {
  return {"type", "port", "handle", "errors", "flat?", "names?"};
}

// None is also the answer for an unknown name, so the result alone cannot tell a missing field
// from an empty one; has_field() can.
Value Record::common_field(std::string_view f) const {
  if (f == "type") return Value::word(record_type_name(type));
  if (f == "port") return port_value(port);
  if (f == "handle") return handle_value(handle);
  if (f == "errors") return errors;
  if (f == "flat?") return flat;
  if (f == "names?") return names;
  return Value();
}

Value Record::get(std::string_view field) const {
  return common_field(field);
}

// field_names() is virtual, so the names of the derived record are searched too. The comparison is
// exact, including case. The list is kept in a local because begin and end must come from the same
// vector.
bool Record::has_field(std::string_view field) const {
  auto names_list = field_names();
  return std::find(names_list.begin(), names_list.end(), field) != names_list.end();
}

// Refuses every field by default. CursorRecord does not override this, so its fields can be read
// but not assigned.
void Record::assign(std::string_view field, const Value&) {
  locked(field);
}

// Environment.
EnvironmentRecord::EnvironmentRecord() : Record(RecordType::Environment) {
  // The environment is the last place looked at for the effective flat? and names?, after
  // statement and connection, so it starts with a real logic value, and assign() refuses none
  // here.
  flat = Value::logic(false);
  names = Value::logic(false);
  seam = std::make_shared<CallSeam>();
}

EnvironmentRecord::~EnvironmentRecord() {
  // Connections still open when the program ends are released quietly, statements first.
  for (auto& conn : connections) {
    // ODBC frees child handles before their parents, hence statements, connection, environment.
    // The lists are not emptied here: when a record's last reference goes, its own destructor
    // calls the abandon routines again, so these must accept a record that was already released.
    for (auto& stmt : conn->statements) detail::abandon_statement(*stmt);
    detail::abandon_connection(*conn);
  }
  detail::abandon_environment(*this);
}

std::vector<std::string_view> EnvironmentRecord::field_names() const {
  auto f = Record::field_names();
  f.insert(f.end(), {"count", "connections", "timeout"});
  return f;
}

Value EnvironmentRecord::get(std::string_view f) const {
  if (f == "count") return Value::integer(count);
  if (f == "connections") return record_list(connections);
  if (f == "timeout") return timeout;
  return common_field(f);
}

void EnvironmentRecord::assign(std::string_view f, const Value& v) {
  if (f == "timeout") {
    // An integer 0 is refused and none clears the limit. The value is only stored here; no routine
    // is called for connections that are already open.
    if (!v.is_none() && !positive_number_or_time(v)) expect_type(f, positive_timeout());
    timeout = v;
  } else if (f == "flat?" || f == "names?") {
    if (!v.is_logic()) expect_type(f, Value::word("logic!"));
    (f == "flat?" ? flat : names) = v;
  } else {
    locked(f);
  }
}

// Connection.
ConnectionRecord::ConnectionRecord() : Record(RecordType::Connection) {}

// Covers a connection that ends on its own, outside the environment's destructor. The order is the
// same: statements before the connection they belong to.
ConnectionRecord::~ConnectionRecord() {
  for (auto& stmt : statements) detail::abandon_statement(*stmt);
  detail::abandon_connection(*this);
}

std::vector<std::string_view> ConnectionRecord::field_names() const {
  auto f = Record::field_names();
  f.insert(f.end(), {"environment", "statements", "commit?", "catalog"});
  return f;
}

Value ConnectionRecord::get(std::string_view f) const {
  if (f == "environment") {
    // The link upwards is weak, so a connection does not keep its environment alive, and the field
    // reads none after the environment is gone.
    auto e = environment.lock();
    return e ? Value::object(e) : Value();
  }
  if (f == "statements") return record_list(statements);
  if (f == "commit?") return Value::logic(commit);
  if (f == "catalog") return catalog;
  return common_field(f);
}

void ConnectionRecord::assign(std::string_view f, const Value& v) {
  if (f == "catalog") {
    if (!v.is_string()) expect_type(f, Value::word("string!"));
    catalog = v;  // an error of the driver propagates after the field holds the new name
    detail::use_catalog(*this, v.as_string());
  } else if (f == "commit?") {
    if (!v.is_logic()) expect_type(f, Value::word("logic!"));
    // As with the catalog, the field changes before the driver is told, so an error from the
    // driver leaves the new mode in the field.
    commit = v.as_logic();
    detail::set_commit_mode(*this, commit);
  } else if (f == "flat?" || f == "names?") {
    // Unlike in the environment, none is accepted: it hands the decision on to the environment's
    // setting.
    if (!v.is_logic() && !v.is_none()) expect_type(f, logic_or_none());
    (f == "flat?" ? flat : names) = v;
  } else {
    locked(f);
  }
}

// Statement.
StatementRecord::StatementRecord() : Record(RecordType::Statement) {}

StatementRecord::~StatementRecord() {
  detail::abandon_statement(*this);
}

// Follows two weak links, statement to connection to environment, and gives null when either is
// gone. Callers have to test the result.
std::shared_ptr<EnvironmentRecord> StatementRecord::env() const {
  auto c = conn();
  return c ? c->env() : nullptr;
}

std::vector<std::string_view> StatementRecord::field_names() const {
  auto f = Record::field_names();
  f.insert(f.end(),
           {"connection", "cursor", "sql", "params", "window", "cols", "columns", "status",
            "fetched", "access", "bookmarks?", "debug?", "timeout", "position", "limit", "length"});
  return f;
}

Value StatementRecord::get(std::string_view f) const {
  if (f == "connection") {
    auto c = conn();
    return c ? Value::object(c) : Value();
  }
  if (f == "cursor") return cursor ? Value::object(cursor) : Value();
  if (f == "sql") return sql;
  if (f == "params") {
    std::vector<Value> v;
    // Each parameter adds two entries, the address of its values and that of its indicators, so
    // three parameters give a block of six.
    for (const auto& p : params) {
      v.push_back(handle_value(p.values.empty() ? nullptr : p.values.data()));
      v.push_back(handle_value(p.indicators.data()));
    }
    return Value::block(std::move(v));
  }
  if (f == "window") return Value::integer(window);
  if (f == "cols") return cols;
  if (f == "columns") {
    std::vector<Value> v;
    // The ten entries of each column follow one another in one flat block, so column k, counted
    // from 0, starts at index 10k. The two buffer addresses are none until the column is
    // allocated.
    for (const auto& c : columns) {
      v.insert(v.end(), {c.word_name, Value::string(c.name), Value::integer(c.sql_type),
                         Value::integer(c.buffer_type), Value::number(static_cast<double>(c.size)),
                         Value::integer(c.digits), Value::integer(c.nullable),
                         Value::integer(static_cast<std::int32_t>(c.slot)),
                         c.allocated ? handle_value(c.buffer.data()) : Value(),
                         c.allocated ? handle_value(c.indicators.data()) : Value()});
      // The size sits at index 4 of its ten entries, which is six from the end: with two columns
      // read, 20 - 6 = 14. Sizes up to 2147483647 become integers, and larger ones stay
      // floating-point numbers because they do not fit.
      if (c.size <= 0x7fffffff) v[v.size() - 6] = Value::integer(static_cast<std::int32_t>(c.size));
    }
    return Value::block(std::move(v));
  }
  if (f == "status") return status_allocated ? handle_value(status.data()) : Value();
  if (f == "fetched") return fetched;
  if (f == "access") return Value::word(access_word(access));
  if (f == "bookmarks?") return Value::logic(bookmarks);
  if (f == "debug?") return Value::logic(debug);
  if (f == "timeout") return timeout;
  if (f == "position") return position;
  if (f == "limit") return limit;
  if (f == "length") return length;
  return common_field(f);
}

void StatementRecord::assign(std::string_view f, const Value& v) {
  if (f == "access") {
    static constexpr std::pair<std::string_view, Access> words[] = {{"default", Access::Default},
                                                                    {"forward", Access::Forward},
                                                                    {"static", Access::Static},
                                                                    {"dynamic", Access::Dynamic},
                                                                    {"keyset", Access::Keyset}};
    // A value that is no word goes straight to the end of the table, so its spelling is never
    // asked for. Case is ignored: KEYSET finds the keyset entry.
    const auto* found = v.is_any_word()
                            ? std::find_if(std::begin(words), std::end(words),
                                           [&](const auto& w) {
                                             return equal_ignoring_case(w.first, v.spelling());
                                           })
                            : std::end(words);
    if (found == std::end(words)) {
      expect_type(
          "access?",
          Value::block({Value::lit_word("default"), Value::word("|"), Value::lit_word("forward"),
                        Value::word("|"), Value::lit_word("static"), Value::word("|"),
                        Value::lit_word("dynamic"), Value::word("|"), Value::lit_word("keyset")}));
    }
    access = found->second;  // keyset stays in the field although the handle is not changed
    detail::set_access(*this, access);
  } else if (f == "bookmarks?") {
    if (!v.is_logic()) expect_type(f, Value::word("logic!"));
    bookmarks = v.as_logic();
    detail::set_bookmarks(*this, bookmarks);
  } else if (f == "flat?" || f == "names?") {
    // None means that the connection's setting applies, and after it the environment's.
    if (!v.is_logic() && !v.is_none()) expect_type(f, logic_or_none());
    (f == "flat?" ? flat : names) = v;
  } else if (f == "debug?") {
    if (!v.is_logic()) expect_type(f, Value::word("logic!"));
    debug = v.as_logic();
  } else if (f == "timeout") {
    // None passes the check and is handed to set_query_timeout as well, after the field has taken
    // it.
    if (!v.is_none() && !positive_number_or_time(v)) expect_type(f, positive_timeout());
    timeout = v;
    detail::set_query_timeout(*this, v);
  } else if (f == "window") {
    // The kind is tested first, so as_integer() is only called on an integer. Zero is refused
    // along with negative numbers.
    if (!v.is_integer() || v.as_integer() <= 0) {
      expect_type(
          f, Value::block({Value::word("not"), Value::word("negative?"), Value::word("integer!")}));
    }
    // Column buffers hold window x slot bytes, so buffers bound for 1024 rows do not fit a window
    // of 100 and are released. Assigning the current size again leaves the bound columns alone.
    if (v.as_integer() != window) {
      window = v.as_integer();
      detail::free_columns(*this);
    }
  } else if (f == "limit") {
    // None removes the limit, which limit_or_zero() reports as 0. An integer 0 is refused here.
    if (!v.is_none() && (!v.is_integer() || v.as_integer() <= 0)) {
      expect_type(f, Value::block({Value::word("none!"), Value::word("|"), Value::word("not"),
                                   Value::word("negative?"), Value::word("integer!")}));
    }
    limit = v;
  } else {
    locked(f);
  }
}

// Cursor.
CursorRecord::CursorRecord() : Record(RecordType::Cursor) {
  // A cursor reads none for errors, where the other records start with an empty block.
  errors = Value();
}

std::vector<std::string_view> CursorRecord::field_names() const {
  auto f = Record::field_names();
  f.insert(f.end(), {"statement", "position"});
  return f;
}

Value CursorRecord::get(std::string_view f) const {
  if (f == "statement") {
    // The statement owns the cursor and the cursor points back weakly, which avoids a cycle that
    // would keep both alive.
    auto s = statement.lock();
    return s ? Value::object(s) : Value();
  }
  if (f == "position") return Value::integer(position);
  return common_field(f);
}

void assign_fields(Record& record, const Value& pairs) {
  const auto& values = pairs.as_block().values();
  // Writing i + 1 < size avoids subtracting from an unsigned zero on an empty block, and it skips
  // a last name without a value. Pairs take effect one by one: if the second is refused, the first
  // stays assigned.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i].has_symbol()) raise_odbc(ErrorId::InvalidArg, {values[i]});
    const std::string field = values[i].spelling();
    // Separates unknown names, which raise invalid-path, from known but read-only fields, which
    // assign() refuses with locked-word.
    if (!record.has_field(field)) raise_odbc(ErrorId::InvalidPath, {Value::word(field)});
    record.assign(field, values[i + 1]);
  }
}

}  // namespace lorvane::odbc
