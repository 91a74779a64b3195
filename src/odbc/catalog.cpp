// Catalog requests: one catalog function per dialect command, names passed as UTF-16 texts
// (null pointers for none).
#include <array>
#include <functional>
#include <optional>

#include "odbc/odbc_api.h"
#include "odbc/routines.h"

namespace lorvane::odbc::detail {

namespace {

bool is_word(const Value& v, std::string_view spelling) {
  return v.has_symbol() && equal_ignoring_case(v.spelling(), spelling);
}

// The name arguments at positions 1..7 after the first word.
struct Names {
  // Index 0 stays empty so that an index here equals the position in the padded arguments.
  // One-word commands read their names from 1, two-word commands from 2.
  std::array<std::optional<std::u16string>, 8> texts;
  SQLWCHAR* operator[](std::size_t n) {
    // The calls pass SQL_NTS as the length, so the driver looks for the closing zero that the
    // stored string supplies. An argument that is not a string becomes a null pointer.
    return texts[n] ? reinterpret_cast<SQLWCHAR*>(texts[n]->data()) : nullptr;
  }
};

}  // namespace

// Picks the catalog function from the first one or two words, stores the call and runs it in one
// place further down. `padded` must hold at least eight values, because positions 0 to 7 are read
// without a check of its size.
void catalog_statement(StatementRecord& stmt, const std::vector<Value>& padded, bool strict) {
  // With this attribute on, the driver takes names as identifiers, so that "_" and "%" in a name
  // are not wildcards.
  if (strict) set_statement(stmt, SQL_ATTR_METADATA_ID, SQL_TRUE, SQL_IS_INTEGER);
  const Value& w1 = padded[0];
  const Value& w2 = padded[1];
  Names s;
  for (std::size_t n = 1; n <= 7; ++n) {
    if (padded[n].is_string()) s.texts[n] = wide(padded[n].as_string());
  }
  const SQLHSTMT h = stmt.handle;
  auto two = [&](std::string_view a, std::string_view b) {
    return is_word(w1, a) && is_word(w2, b);
  };
  // Stays SQL_ERROR when no command matches: `call` is then empty, no driver function runs, and
  // check_default still gets a failure.
  SQLRETURN rc = SQL_ERROR;
  const char* function = "";
  std::function<SQLRETURN()> call;
  if (two("column", "privileges")) {
    function = "SQLColumnPrivilegesW";
    call = [&] {
      return SQLColumnPrivilegesW(h, s[2], SQL_NTS, s[3], SQL_NTS, s[4], SQL_NTS, s[5], SQL_NTS);
    };
  } else if (is_word(w1, "columns")) {
    function = "SQLColumnsW";
    call = [&] {
      return SQLColumnsW(h, s[1], SQL_NTS, s[2], SQL_NTS, s[3], SQL_NTS, s[4], SQL_NTS);
    };
  } else if (two("foreign", "keys")) {
    function = "SQLForeignKeysW";
    call = [&] {
      return SQLForeignKeysW(h, s[2], SQL_NTS, s[3], SQL_NTS, s[4], SQL_NTS, s[5], SQL_NTS, s[6],
                             SQL_NTS, s[7], SQL_NTS);
    };
  } else if (two("primary", "keys")) {
    function = "SQLPrimaryKeysW";
    call = [&] { return SQLPrimaryKeysW(h, s[2], SQL_NTS, s[3], SQL_NTS, s[4], SQL_NTS); };
  } else if (two("procedure", "columns")) {
    function = "SQLProcedureColumnsW";
    call = [&] {
      return SQLProcedureColumnsW(h, s[2], SQL_NTS, s[3], SQL_NTS, s[4], SQL_NTS, s[5], SQL_NTS);
    };
  } else if (is_word(w1, "procedures")) {
    function = "SQLProceduresW";
    call = [&] { return SQLProceduresW(h, s[1], SQL_NTS, s[2], SQL_NTS, s[3], SQL_NTS); };
  } else if (two("special", "columns")) {
    function = "SQLSpecialColumnsW";
    // Position 2 holds the kind of identifier here, so the names start at 3. A word other than
    // "update" selects SQL_BEST_ROWID.
    SQLUSMALLINT identifier = is_word(padded[2], "update") ? SQL_ROWVER : SQL_BEST_ROWID;
    SQLUSMALLINT scope = is_word(padded[6], "transaction") ? SQL_SCOPE_TRANSACTION
                         : is_word(padded[6], "session")   ? SQL_SCOPE_SESSION
                                                           : SQL_SCOPE_CURROW;
    SQLUSMALLINT nullable = padded[7].is_true() ? SQL_NULLABLE : SQL_NO_NULLS;
    // These three values are local to the branch, which has ended by the time the call runs, so
    // they are captured by copy; `h` and `s` outlive it.
    call = [&, identifier, scope, nullable] {
      return SQLSpecialColumnsW(h, identifier, s[3], SQL_NTS, s[4], SQL_NTS, s[5], SQL_NTS, scope,
                                nullable);
    };
  } else if (is_word(w1, "statistics")) {
    function = "SQLStatisticsW";
    SQLUSMALLINT unique = is_word(padded[4], "unique") ? SQL_INDEX_UNIQUE : SQL_INDEX_ALL;
    call = [&, unique] {
      // SQL_QUICK lets the driver leave out cardinality and page counts that it does not have at
      // hand.
      return SQLStatisticsW(h, s[1], SQL_NTS, s[2], SQL_NTS, s[3], SQL_NTS, unique, SQL_QUICK);
    };
  } else if (two("table", "privileges")) {
    function = "SQLTablePrivilegesW";
    call = [&] { return SQLTablePrivilegesW(h, s[2], SQL_NTS, s[3], SQL_NTS, s[4], SQL_NTS); };
  } else if (is_word(w1, "tables")) {
    function = "SQLTablesW";
    call = [&] {
      return SQLTablesW(h, s[1], SQL_NTS, s[2], SQL_NTS, s[3], SQL_NTS, s[4], SQL_NTS);
    };
  } else if (is_word(w1, "types")) {
    function = "SQLGetTypeInfoW";
    call = [&] { return SQLGetTypeInfoW(h, SQL_ALL_TYPES); };
  }
  if (call) rc = checked(stmt, function, call);
  // The names go back to being patterns before any error is raised.
  if (strict) set_statement(stmt, SQL_ATTR_METADATA_ID, SQL_FALSE, SQL_IS_INTEGER);
  check_default(rc, stmt);
}

}  // namespace lorvane::odbc::detail
