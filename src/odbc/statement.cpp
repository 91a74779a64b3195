// Statements: opening, translating, preparing, executing, measuring, resetting and releasing.
#include <fmt/format.h>

#include <iostream>
#include <vector>

#include "base/console.h"
#include "odbc/odbc_api.h"
#include "odbc/routines.h"
#include "odbc/wide_text.h"

namespace lorvane::odbc::detail {

void open_statement(ConnectionRecord& conn, StatementRecord& stmt) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  // The new handle goes into a local first and reaches stmt only after the return code is checked,
  // so if the check throws, stmt keeps the handle it had.
  SQLRETURN rc = checked(conn, "SQLAllocHandle",
                         [&] { return SQLAllocHandle(SQL_HANDLE_STMT, conn.handle, &handle); });
  check_default(rc, conn);
  stmt.handle = handle;
}

namespace {
// The SQLite ODBC driver's SQLNativeSql writes into memory it does not own (seen under
// valgrind on Debian 12); SQLite's SQL has no native form to translate to anyway, so the text
// is returned as it is.
bool native_sql_safe(ConnectionRecord& conn) {
  // The answer is kept in the connection record, so the driver is asked for its name once per
  // connection. A name that is not a string counts as not SQLite.
  if (!conn.native_sql_safe) {
    Value dbms = pick_information(conn, SQL_DBMS_NAME);
    conn.native_sql_safe = !(dbms.is_string() && equal_ignoring_case(dbms.as_string(), "SQLite"));
  }
  return *conn.native_sql_safe;
}
}  // namespace

std::string translate_statement(ConnectionRecord& conn, std::string_view sql) {
  if (!native_sql_safe(conn)) return std::string(sql);
  std::u16string text = wide(sql);
  SQLINTEGER length = 2047;
  // The vector holds one unit more than the length the driver is told, and it starts as zeros, so
  // the scan below normally meets a terminator.
  std::vector<SQLWCHAR> out(static_cast<std::size_t>(length) + 1, 0);
  SQLINTEGER got = 0;
  // The call sits in a lambda because it may run twice. It captures length and out by reference,
  // so a second run uses the enlarged buffer.
  auto call = [&] {
    return checked(conn, "SQLNativeSqlW", [&] {
      return SQLNativeSqlW(conn.handle, wptr(text), SQL_NTS, out.data(), length, &got);
    });
  };
  SQLRETURN rc = call();
  if (rc == SQL_SUCCESS_WITH_INFO && got > length) {
    length = got;
    out.assign(static_cast<std::size_t>(length) + 1, 0);
    rc = call();
  }
  check_default(rc, conn);
  // The end of the text is the first zero unit, not the length in got. The bound on out.size()
  // stops the scan if there is no zero.
  std::size_t units = 0;
  while (units < out.size() && out[units] != 0) ++units;
  return utf8_from_units(out.data(), units);
}

void prepare_statement(StatementRecord& stmt, const std::string& sql) {
  std::u16string text = wide(sql);
  SQLRETURN rc = checked(stmt, "SQLPrepareW", [&] {
    // The length is counted in UTF-16 units, not in bytes of sql: "é" is two bytes in UTF-8 but
    // one unit here.
    return SQLPrepareW(stmt.handle, wptr(text), static_cast<SQLINTEGER>(text.size()));
  });
  check_default(rc, stmt);
  // Nothing here polls an asynchronous call, so a prepare that has not finished is raised as an
  // error instead of leaving a half-ready statement to execute_statement.
  if (rc == SQL_STILL_EXECUTING) raise_bad_bad(stmt);
}

// Runs what prepare_statement left on the handle, so that call must come first.
void execute_statement(StatementRecord& stmt) {
  SQLRETURN rc = checked(stmt, "SQLExecute", [&] { return SQLExecute(stmt.handle); });
  // An UPDATE or DELETE that touches no row answers SQL_NO_DATA: no error.
  if (!succeeded(rc) && rc != SQL_NO_DATA) raise_bad_bad(stmt);
}

// The driver's count is passed on as it is. ODBC uses -1 where the number of rows is not known, so
// a caller must not take the result for a plain total.
std::int64_t affected_rows(StatementRecord& stmt) {
  SQLLEN count = 0;
  SQLRETURN rc = checked(stmt, "SQLRowCount", [&] { return SQLRowCount(stmt.handle, &count); });
  check_success_only(rc, stmt);
  return count;
}

bool more_results(StatementRecord& stmt) {
  SQLRETURN rc = checked(stmt, "SQLMoreResults", [&] { return SQLMoreResults(stmt.handle); });
  // SQL_NO_DATA is the ordinary end of the results, so it is answered before the check that
  // accepts success only.
  if (rc == SQL_NO_DATA) return false;
  check_success_only(rc, stmt);
  return true;
}

void name_cursor(StatementRecord& stmt, std::string_view name) {
  std::u16string text = wide(name);
  SQLRETURN rc = checked(stmt, "SQLSetCursorNameW", [&] {
    return SQLSetCursorNameW(stmt.handle, wptr(text), static_cast<SQLSMALLINT>(text.size()));
  });
  check_success_only(rc, stmt);
}

void set_statement(StatementRecord& stmt, int attribute, std::intptr_t value, int indicator) {
  SQLRETURN rc = checked(stmt, "SQLSetStmtAttrW", [&] {
    // The integer travels inside the pointer argument itself and is not the address of a value.
    // The indicator, such as SQL_IS_UINTEGER, tells the driver to read it that way.
    return SQLSetStmtAttrW(stmt.handle, attribute, reinterpret_cast<SQLPOINTER>(value), indicator);
  });
  check_default(rc, stmt);
  if (rc == SQL_NEED_DATA || rc == SQL_STILL_EXECUTING) raise_bad_bad(stmt);
}

void free_statement(StatementRecord& stmt) {
  // The three options close the cursor, drop the column bindings and drop the parameter bindings.
  // The handle and its prepared SQL survive, so the statement can be executed again. SQL_CLOSE is
  // no error when no cursor is open.
  for (SQLUSMALLINT option : {SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS}) {
    SQLRETURN rc = checked(stmt, "SQLFreeStmt", [&] { return SQLFreeStmt(stmt.handle, option); });
    check_success_only(rc, stmt);
  }
}

void close_statement(StatementRecord& stmt) {
  SQLRETURN rc =
      checked(stmt, "SQLFreeHandle", [&] { return SQLFreeHandle(SQL_HANDLE_STMT, stmt.handle); });
  check_close(rc, stmt);
  // Clearing the handle makes a later abandon_statement do nothing, where it would otherwise free
  // the same handle twice.
  stmt.handle = nullptr;
}

// Releases the handle where no error may be raised: the return code is dropped, and a null handle
// makes the call a no-op, so it can be repeated.
void abandon_statement(StatementRecord& stmt) noexcept {
  if (stmt.handle == nullptr) return;
  SQLFreeHandle(SQL_HANDLE_STMT, stmt.handle);
  stmt.handle = nullptr;
}

void set_access(StatementRecord& stmt, Access access) {
  if (access == Access::Keyset) raise_odbc(ErrorId::NotDone);
  // Whatever is neither Dynamic nor Static becomes forward-only, since Keyset was refused before
  // the handle was touched. ODBC does not accept a new cursor type on a prepared statement, so
  // this belongs before prepare_statement.
  SQLULEN type = access == Access::Dynamic  ? SQL_CURSOR_DYNAMIC
                 : access == Access::Static ? SQL_CURSOR_STATIC
                                            : SQL_CURSOR_FORWARD_ONLY;
  set_statement(stmt, SQL_ATTR_CURSOR_TYPE, static_cast<std::intptr_t>(type), SQL_IS_UINTEGER);
}

void set_bookmarks(StatementRecord& stmt, bool on) {
  set_statement(stmt, SQL_ATTR_USE_BOOKMARKS, on ? SQL_UB_VARIABLE : SQL_UB_OFF, SQL_IS_UINTEGER);
}

void set_query_timeout(StatementRecord& stmt, const Value& timeout) {
  // An absent timeout becomes 0, which ODBC reads as no time limit.
  std::int64_t seconds = timeout_seconds(timeout).value_or(0);
  set_statement(stmt, SQL_ATTR_QUERY_TIMEOUT, static_cast<std::intptr_t>(seconds), SQL_IS_UINTEGER);
}

std::string buffer_dump(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  const std::string rule(131, '-');
  std::string out = "\n" + rule + "\n";
  // Rounds up to lines of 32 bytes: 33 bytes give (33 + 31) / 32 = 2 lines. An empty buffer still
  // gets one blank line.
  std::size_t groups = bytes == 0 ? 1 : (bytes + 31) / 32;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t* base = p + g * 32;
    std::string hex, chars;
    for (std::size_t i = 0; i < 32; ++i) {
      std::size_t at = g * 32 + i;
      // Positions past the end, or all of them when data is null, are filled with spaces so the
      // character column stays aligned on a short last line.
      if (at < bytes && p != nullptr) {
        hex += fmt::format("{:02x}", base[i]);
        std::uint8_t b = base[i];
        // Control bytes, 0 to 31 and 128 to 159, would disturb the output and are shown as dots:
        // 0x0A becomes ".", while 0x41 stays "A".
        chars += (b < 32 || (b >= 128 && b < 160)) ? '.' : static_cast<char>(b);
      } else {
        hex += "  ";
        chars += ' ';
      }
      if (i % 2 == 1) hex += ' ';
      if (i % 8 == 7) hex += ' ';
    }
    out += fmt::format("{}:  {}    {}\n", static_cast<const void*>(base), hex, chars);
  }
  return out + rule;
}

void dump(StatementRecord& stmt, const void* data, std::size_t bytes) {
  auto env = stmt.env();
  Console fallback;
  // The reference may bind to fallback, so fallback must live until the line is written. It serves
  // when the statement has no environment or the environment has no console.
  Console& console = env && env->console ? *env->console : fallback;
  console.line(buffer_dump(data, bytes));
}

}  // namespace lorvane::odbc::detail
