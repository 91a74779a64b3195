/*
 * Turns ODBC return codes into raised errors and copies the driver's diagnostic records into the
 * owning record. The checks read only the return code and whatever `errors` already holds, so
 * diagnostics must be collected before a check that raises BadBad. The remaining helpers map
 * record types to handle types and widen UTF-8 text.
 */
#include "odbc/odbc_api.h"

#include <algorithm>
#include <vector>

#include "odbc/wide_text.h"

namespace lorvane::odbc::detail {

// Any type other than environment or connection is treated as a statement, including one added
// later.
SQLSMALLINT handle_type_of(const Record& record) {
  switch (record.type) {
    case RecordType::Environment:
      return SQL_HANDLE_ENV;
    case RecordType::Connection:
      return SQL_HANDLE_DBC;
    default:
      return SQL_HANDLE_STMT;
  }
}

namespace {
constexpr int kMaxMessage = 32766;  // the largest length an SQLSMALLINT can report, less one
}  // namespace

// Refills the existing block in place with three values per diagnostic: state, native code,
// message. Two diagnostics give six values, and none leaves an empty block.
void collect_diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, Record& into) {
  if (!into.errors.is_block()) into.errors = Value::empty_block();
  auto& errors = into.errors.as_block().values();
  errors.clear();
  SQLSMALLINT message_length = 2047;
  std::vector<SQLWCHAR> state(6);
  std::vector<SQLWCHAR> message(static_cast<std::size_t>(message_length) + 1);
  for (SQLSMALLINT n = 1;; ++n) {
    SQLINTEGER native = 0;
    SQLSMALLINT text_length = 0;
    SQLRETURN rc = SQLGetDiagRecW(handle_type, handle, n, state.data(), &native, message.data(),
                                  message_length, &text_length);
    // The message did not fit: try again with a larger buffer. The driver manager may answer
    // SQL_SUCCESS with the length it returned rather than the full one (the PostgreSQL driver
    // does), so a filled buffer also counts as cut.
    while (succeeded(rc) && text_length >= message_length - 1 && message_length < kMaxMessage) {
      // At least doubles, so a driver that reports only the cut length still makes progress: 2046
      // units in a 2047 buffer give 4094. The larger size is kept for later diagnostics.
      message_length = static_cast<SQLSMALLINT>(
          std::min<int>(kMaxMessage, std::max<int>(text_length + 1, message_length * 2)));
      message.assign(static_cast<std::size_t>(message_length) + 1, 0);
      rc = SQLGetDiagRecW(handle_type, handle, n, state.data(), &native, message.data(),
                          message_length, &text_length);
    }
    // Running out of diagnostics ends the loop here, as does any other failure; those already
    // gathered stay.
    if (!succeeded(rc)) break;
    std::size_t units = static_cast<std::size_t>(text_length < 0 ? 0 : text_length);
    if (units > static_cast<std::size_t>(message_length)) units = message_length;
    errors.push_back(Value::string(utf8_from_units(state.data(), 5)));
    errors.push_back(Value::integer(native));
    errors.push_back(Value::string(utf8_from_units(message.data(), units)));
  }
}

void raise_invalid_handle(Record& record) {
  raise_odbc(ErrorId::InvalidArg, {record.self()});
}

// The copy is deep because the next collection clears the record's own block, which would empty an
// error still being handled.
void raise_bad_bad(Record& record) {
  raise_odbc(ErrorId::BadBad, {Value::word("ODBC"), deep_copy(record.errors)});
}

// Other codes, such as SQL_NO_DATA, pass through for the caller to interpret.
void check_default(SQLRETURN rc, Record& record) {
  if (rc == SQL_INVALID_HANDLE) raise_invalid_handle(record);
  if (rc == SQL_ERROR) raise_bad_bad(record);
}

void check_success_only(SQLRETURN rc, Record& record) {
  if (!succeeded(rc)) raise_bad_bad(record);
}

// Reports the record itself, not its diagnostics.
void check_close(SQLRETURN rc, Record& record) {
  if (!succeeded(rc)) raise_odbc(ErrorId::CannotClose, {record.self()});
}

void raise_no_memory() {
  raise_odbc(ErrorId::NoMemory);
}

std::u16string wide(std::string_view utf8) {
  return to_utf16(utf8);
}

}  // namespace lorvane::odbc::detail
