// The four records that carry the ODBC library's state: the shared environment, connections,
// statements and cursors. Each is a lorvane::Object (so it can travel in a Value, for example as
// an error argument) with the documented fields in their documented order. Fields are read with
// get() and assigned with assign(), which runs the record's validation: a wrong kind raises
// script/expect-type and puts the old value back, a field that is not settable raises
// script/locked-word. The library sets fields it owns directly, without validation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "odbc/call_seam.h"
#include "store/value.h"

namespace lorvane::odbc {

class Port;
struct ConnectionRecord;
struct StatementRecord;
struct CursorRecord;

enum class RecordType { Environment, Connection, Statement, Cursor };
std::string_view record_type_name(RecordType type);

// An opaque native handle or buffer address, as the `handle` kind of values.
class HandleObject : public Object {
 public:
  explicit HandleObject(const void* address) : address_(address) {}
  std::string type_name() const override { return "handle"; }
  std::string form() const override;
  const void* address() const { return address_; }

 private:
  const void* address_;
};
Value handle_value(const void* address);  // none for a null address

// The six fields every record begins with.
struct Record : Object, std::enable_shared_from_this<Record> {
  explicit Record(RecordType t) : type(t) {}
  RecordType type;
  std::weak_ptr<Port> port;
  void* handle = nullptr;               // the ODBC handle, owned by the record
  Value errors = Value::empty_block();  // SQLSTATE, native code, message per diagnostic
  Value flat = Value();                 // logic or none
  Value names = Value();                // logic or none
  // The call seam of the environment the record belongs to (shared by all its records).
  std::shared_ptr<CallSeam> seam;

  std::string type_name() const override { return std::string(record_type_name(type)); }
  std::string form() const override;

  // Field names in order, and the value of one (none for an unknown name).
  virtual std::vector<std::string_view> field_names() const;
  virtual Value get(std::string_view field) const;
  bool has_field(std::string_view field) const;
  // Assignment with validation (see the record kinds).
  virtual void assign(std::string_view field, const Value& value);

  // The record as a value (none while it is being destroyed).
  Value self() {
    auto me = weak_from_this().lock();
    return me ? Value::object(me) : Value();
  }
  Value common_field(std::string_view field) const;
};

struct EnvironmentRecord : Record {
  EnvironmentRecord();
  ~EnvironmentRecord() override;
  int count = 0;  // current users: open connections and listings in progress
  std::vector<std::shared_ptr<ConnectionRecord>> connections;
  Value timeout;  // login timeout for later connections: integer or time above 0, or none
  Console* console = nullptr;  // where debug dumps go; standard output when null

  std::vector<std::string_view> field_names() const override;
  Value get(std::string_view field) const override;
  void assign(std::string_view field, const Value& value) override;
};

struct ConnectionRecord : Record {
  ConnectionRecord();
  ~ConnectionRecord() override;
  std::weak_ptr<EnvironmentRecord> environment;
  std::vector<std::shared_ptr<StatementRecord>> statements;
  bool commit = true;  // autocommit
  Value catalog;       // string or none
  bool connected = false;
  // Whether the driver's SQLNativeSql may be called (decided at the first translation).
  std::optional<bool> native_sql_safe;

  std::shared_ptr<EnvironmentRecord> env() const { return environment.lock(); }
  std::vector<std::string_view> field_names() const override;
  Value get(std::string_view field) const override;
  void assign(std::string_view field, const Value& value) override;
};

enum class Access { Default, Forward, Static, Dynamic, Keyset };

// One result column (ten fields as the `columns` block shows them).
struct ColumnRecord {
  Value word_name;  // none until described as words; word or string
  std::string name;
  int sql_type = 0;
  int buffer_type = 0;
  std::uint64_t size = 0;
  int digits = 0;
  int nullable = 0;
  std::int64_t slot = 0;
  std::vector<std::uint8_t> buffer;      // window x slot bytes once bound
  std::vector<std::int64_t> indicators;  // window entries once bound
  bool allocated = false;
};

// The two buffers of one bound parameter.
struct ParameterArrays {
  std::int64_t slot = 0;                 // bytes per row
  std::vector<std::uint8_t> values;      // rows x slot bytes (at least one byte)
  std::vector<std::int64_t> indicators;  // one length/indicator per row
};

struct StatementRecord : Record {
  StatementRecord();
  ~StatementRecord() override;
  std::weak_ptr<ConnectionRecord> connection;
  std::shared_ptr<CursorRecord> cursor;
  Value sql;  // the string value last prepared, none after a catalog request
  std::vector<ParameterArrays> params;
  int window = 1024;
  Value cols;  // integer or none
  std::vector<ColumnRecord> columns;
  std::vector<std::uint16_t> status;  // row-status array of the bound rowset
  bool status_allocated = false;
  Value fetched;
  Access access = Access::Forward;
  bool bookmarks = false;
  bool debug = false;
  Value timeout;
  Value position;
  Value limit = Value::integer(8162);
  Value length;
  std::uint64_t rows_fetched = 0;  // the driver's rows-fetched counter of the last fetch
  std::size_t paramset_size = 1;   // rows of parameters the handle is set to send

  std::shared_ptr<ConnectionRecord> conn() const { return connection.lock(); }
  std::shared_ptr<EnvironmentRecord> env() const;
  int limit_or_zero() const { return limit.is_integer() ? limit.as_integer() : 0; }

  std::vector<std::string_view> field_names() const override;
  Value get(std::string_view field) const override;
  void assign(std::string_view field, const Value& value) override;
};

struct CursorRecord : Record {
  CursorRecord();
  std::weak_ptr<StatementRecord> statement;
  int position = 0;

  std::vector<std::string_view> field_names() const override;
  Value get(std::string_view field) const override;
};

// The access word and back.
std::string_view access_word(Access access);

// Assigns every field of a key/value block (set-word, value, ...) in order.
void assign_fields(Record& record, const Value& pairs);

}  // namespace lorvane::odbc
