// Private to the ODBC library: the driver manager's C headers and the one checked path every
// ODBC call takes. Never include this from a header that code outside src/odbc includes.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "odbc/errors.h"
#include "odbc/records.h"

namespace lorvane::odbc::detail {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide API must use UTF-16 units");
static_assert(sizeof(SQLLEN) == sizeof(std::int64_t), "indicator arrays are 64-bit");

inline bool succeeded(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

SQLSMALLINT handle_type_of(const Record& record);

// Collects the diagnostic records of a handle into `into.errors` (emptied first).
void collect_diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, Record& into);

// Runs one ODBC call: the seam counts it (and may fail it on plan without calling the
// driver); on SQL_ERROR or SQL_SUCCESS_WITH_INFO the diagnostics of (handle_type, handle) are
// collected into the record `into`. Returns the call's code.
template <class Call>
SQLRETURN checked(Record& into, const char* function, SQLSMALLINT handle_type, SQLHANDLE handle,
                  Call&& call) {
  if (into.seam) {
    if (auto fault = into.seam->before_call(function)) {
      auto& errors = into.errors.as_block().values();
      errors.clear();
      errors.push_back(Value::string(fault->sqlstate.substr(0, 5)));
      errors.push_back(Value::integer(fault->native));
      errors.push_back(Value::string(fault->message));
      into.seam->after_call(function, fault->return_code);
      return static_cast<SQLRETURN>(fault->return_code);
    }
  }
  SQLRETURN rc = call();
  if (into.seam) into.seam->after_call(function, rc);
  if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO)
    collect_diagnostics(handle_type, handle, into);
  return rc;
}

// The same call on the record's own handle.
template <class Call>
SQLRETURN checked(Record& into, const char* function, Call&& call) {
  return checked(into, function, handle_type_of(into), into.handle, std::forward<Call>(call));
}

// script/invalid-arg with the record.
[[noreturn]] void raise_invalid_handle(Record& record);
// script/bad-bad with the word ODBC and (a copy of) the record's errors.
[[noreturn]] void raise_bad_bad(Record& record);
// The common outcome: SQL_INVALID_HANDLE raises invalid-arg, SQL_ERROR bad-bad, others pass.
void check_default(SQLRETURN rc, Record& record);
// Raises bad-bad for anything but success (invalid-arg is never raised).
void check_success_only(SQLRETURN rc, Record& record);
// access/cannot-close with the record unless the call succeeded.
void check_close(SQLRETURN rc, Record& record);
[[noreturn]] void raise_no_memory();

// A wide, NUL-terminated copy of a text for the driver.
std::u16string wide(std::string_view utf8);
inline SQLWCHAR* wptr(std::u16string& text) {
  return reinterpret_cast<SQLWCHAR*>(text.data());
}

}  // namespace lorvane::odbc::detail
