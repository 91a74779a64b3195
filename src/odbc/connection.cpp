// Connections: opening with the shared environment, closing, attributes and transactions.
#include <cmath>

#include "odbc/odbc_api.h"
#include "odbc/routines.h"

namespace lorvane::odbc::detail {

// Integers pass through unchanged, while a time is added up in seconds and rounded half away from
// zero, so 0:01:30.5 gives 90.5 and then 91. Other kinds give no value, and open_connection then
// leaves the login timeout alone.
std::optional<std::int64_t> timeout_seconds(const Value& timeout) {
  if (timeout.is_integer()) return timeout.as_integer();
  if (timeout.is(Kind::Time)) {
    const auto& t = timeout.as_time();
    double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.nanosecond / 1e9;
    return static_cast<std::int64_t>(std::llround(seconds));
  }
  return std::nullopt;
}

void open_connection(EnvironmentRecord& env, ConnectionRecord& conn, std::string_view text) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  SQLRETURN rc = checked(env, "SQLAllocHandle",
                         [&] { return SQLAllocHandle(SQL_HANDLE_DBC, env.handle, &handle); });
  check_default(rc, env);
  // Stored before the later steps, so that if one of them throws, close_connection or
  // abandon_connection can still free the handle.
  conn.handle = handle;
  // ODBC applies the login timeout while connecting, so it must be set before SQLDriverConnectW.
  if (auto seconds = timeout_seconds(env.timeout)) {
    set_connection(conn, SQL_ATTR_LOGIN_TIMEOUT, static_cast<std::intptr_t>(*seconds),
                   SQL_IS_INTEGER);
  }
  std::u16string wtext = wide(text);
  rc = checked(conn, "SQLDriverConnectW", [&] {
    return SQLDriverConnectW(handle, nullptr, wptr(wtext), static_cast<SQLSMALLINT>(wtext.size()),
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  });
  if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO) {
    // A copy of the connection's diagnostics goes to the end of the environment's errors.
    if (!env.errors.is_block()) env.errors = Value::empty_block();
    for (const auto& v : conn.errors.as_block().values()) env.errors.as_block().push_back(v);
  }
  check_default(rc, conn);
  // Set only after the check, so a failed connect is never followed by SQLDisconnect.
  conn.connected = true;
}

// Disconnecting comes first because ODBC refuses to free a connected handle. Each mark is cleared
// only after its step passed, so a call that threw can be repeated, and a repeat after success
// does nothing.
void close_connection(ConnectionRecord& conn) {
  if (conn.connected) {
    SQLRETURN rc = checked(conn, "SQLDisconnect", [&] { return SQLDisconnect(conn.handle); });
    check_close(rc, conn);
    conn.connected = false;
  }
  if (conn.handle != nullptr) {
    SQLRETURN rc =
        checked(conn, "SQLFreeHandle", [&] { return SQLFreeHandle(SQL_HANDLE_DBC, conn.handle); });
    check_close(rc, conn);
    conn.handle = nullptr;
  }
}

// Return codes are ignored because a noexcept cleanup has nobody to report to.
void abandon_connection(ConnectionRecord& conn) noexcept {
  if (conn.handle == nullptr) return;
  if (conn.connected) {
    // Work left open is undone, or the driver refuses to disconnect.
    SQLEndTran(SQL_HANDLE_DBC, conn.handle, SQL_ROLLBACK);
    SQLDisconnect(conn.handle);
    conn.connected = false;
  }
  SQLFreeHandle(SQL_HANDLE_DBC, conn.handle);
  conn.handle = nullptr;
}

// `value` carries either a number or an address, and `indicator` tells the driver which of the two
// it is.
void set_connection(ConnectionRecord& conn, int attribute, std::intptr_t value, int indicator) {
  SQLRETURN rc = checked(conn, "SQLSetConnectAttrW", [&] {
    return SQLSetConnectAttrW(conn.handle, attribute, reinterpret_cast<SQLPOINTER>(value),
                              indicator);
  });
  check_default(rc, conn);
  if (rc == SQL_STILL_EXECUTING) raise_bad_bad(conn);
}

// Suits only attributes that fit the 4 bytes offered here, not texts or pointers.
std::int32_t get_connection(ConnectionRecord& conn, int attribute) {
  SQLINTEGER value = 0;
  SQLINTEGER length = 0;
  SQLRETURN rc = checked(conn, "SQLGetConnectAttrW", [&] {
    return SQLGetConnectAttrW(conn.handle, attribute, &value, 4, &length);
  });
  check_default(rc, conn);
  if (rc == SQL_STILL_EXECUTING) raise_bad_bad(conn);
  return value;
}

void use_catalog(ConnectionRecord& conn, std::string_view catalog) {
  // This local keeps the text alive during the call, since only its address is passed on, and
  // c_str() supplies the terminator that SQL_NTS relies on.
  std::u16string name = wide(catalog);
  set_connection(conn, SQL_ATTR_CURRENT_CATALOG, reinterpret_cast<std::intptr_t>(name.c_str()),
                 SQL_NTS);
}

void end_transaction(ConnectionRecord& conn, bool commit) {
  SQLRETURN rc = checked(conn, "SQLEndTran", [&] {
    return SQLEndTran(SQL_HANDLE_DBC, conn.handle, commit ? SQL_COMMIT : SQL_ROLLBACK);
  });
  check_default(rc, conn);
  if (rc == SQL_STILL_EXECUTING) raise_bad_bad(conn);
}

// With 0, work stays open until end_transaction is called.
void set_commit_mode(ConnectionRecord& conn, bool autocommit) {
  set_connection(conn, SQL_ATTR_AUTOCOMMIT, autocommit ? 1 : 0, SQL_IS_UINTEGER);
}

}  // namespace lorvane::odbc::detail
