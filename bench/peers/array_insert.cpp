// The database ceiling: inserts the rows of tab-separated files (\N for NULL) into their tables
// with one prepared INSERT per table, all rows bound as parameter arrays, in one transaction.
// It talks to the driver manager directly, so it measures the driver and the database alone.
// With --transactions=N the rows are cut into N transactions, each with its share of every
// table's rows (as N documents would be delivered one transaction each).
//
// Usage: array_insert [--transactions=N] CONNECTION-STRING TABLE FILE [TABLE FILE ...]
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Upper limit of rows per execute, which also bounds the parameter buffers: 2500 rows go out as
// 1000, 1000 and 500.
constexpr size_t kChunkRows = 1000;

// Success with info carries only warnings, so the work goes on.
bool ok(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Diagnostic records are numbered from 1, and one failure can leave several, so the loop asks for
// the next until none is returned.
void report(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  SQLCHAR state[6];
  SQLCHAR text[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  std::fprintf(stderr, "array_insert: %s failed\n", what);
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len) == SQL_SUCCESS; ++i)
    std::fprintf(stderr, "  [%s] %s\n", state, text);
}

// Appends one list of flags to nulls for each row returned, so both share the same indexes if
// nulls starts out empty. Apart from \N no escape is decoded.
std::vector<std::vector<std::string>> read_rows(const char* path,
                                                std::vector<std::vector<bool>>& nulls) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::vector<bool> row_nulls;
    size_t start = 0;
    // The field after the last tab is stored before the loop ends, so a line ending in a tab
    // yields a final empty field and a line without tabs yields one field.
    while (true) {
      size_t tab = line.find('\t', start);
      std::string field =
          line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      // The flag is needed because a NULL is stored as an empty string, and the text alone could
      // not tell it from a field that really is empty.
      row_nulls.push_back(field == "\\N");
      row.push_back(field == "\\N" ? std::string() : field);
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(row));
    nulls.push_back(std::move(row_nulls));
  }
  return rows;
}

// Inserts one table's rows; false after a reported failure.
struct TableRows {
  // Goes into the INSERT statement as given, so it may carry a schema prefix.
  std::string table;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::vector<bool>> nulls;
};

// Inserts rows [first, last) of one table.
bool insert_rows(SQLHDBC dbc, const TableRows& t, size_t first, size_t last, long& inserted) {
  // An empty range is normal when there are more transactions than rows. Returning here also keeps
  // rows.front() from being called on a table without rows.
  if (first >= last) return true;
  const auto& rows = t.rows;
  const auto& nulls = t.nulls;
  // The first row sets the column count for the whole table, so every row needs at least that many
  // fields.
  size_t columns = rows.front().size();
  std::string sql = "INSERT INTO " + t.table + " VALUES (";
  for (size_t c = 0; c < columns; ++c) sql += c == 0 ? "?" : ",?";
  sql += ")";

  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  if (!ok(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
    report(SQL_HANDLE_STMT, stmt, "prepare");
    return false;
  }
  for (size_t from = first; from < last; from += kChunkRows) {
    size_t count = std::min(kChunkRows, last - from);
    std::vector<std::vector<char>> buffers(columns);
    std::vector<std::vector<SQLLEN>> indicators(columns, std::vector<SQLLEN>(count));
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN, 0);
    // The count is passed in the pointer argument itself. It is set for each chunk because the
    // last one may be shorter.
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(count), 0);
    for (size_t c = 0; c < columns; ++c) {
      // All values of a column take slots of equal width, the longest value in the chunk plus a
      // terminator. For "ab", "" and "xyz" the width is 4 and the slots start at 0, 4 and 8.
      size_t width = 1;
      for (size_t r = 0; r < count; ++r) width = std::max(width, rows[from + r][c].size() + 1);
      buffers[c].assign(width * count, '\0');
      for (size_t r = 0; r < count; ++r) {
        const std::string& v = rows[from + r][c];
        std::memcpy(buffers[c].data() + r * width, v.data(), v.size());
        // SQL_NTS makes the driver read up to the terminator, which the zero fill above has left
        // behind every value.
        indicators[c][r] = nulls[from + r][c] ? SQL_NULL_DATA : SQL_NTS;
      }
      // Parameters count from 1. The driver keeps these pointers and reads them during SQLExecute,
      // so the buffers must outlive that call; as each chunk has new ones, binding is repeated.
      SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                       SQL_VARCHAR, width, 0, buffers[c].data(), static_cast<SQLLEN>(width),
                       indicators[c].data());
    }
    if (!ok(SQLExecute(stmt))) {
      report(SQL_HANDLE_STMT, stmt, ("insert into " + t.table).c_str());
      return false;
    }
    inserted += static_cast<long>(count);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long transactions = 1;
  int first_arg = 1;
  // Recognized only as the first argument; 15 is the length of the option text. A value that is
  // not a number, or is below 1, gives one transaction.
  if (argc > 1 && std::strncmp(argv[1], "--transactions=", 15) == 0) {
    transactions = std::max(1L, std::strtol(argv[1] + 15, nullptr, 10));
    first_arg = 2;
  }
  // The connection string plus pairs of table and file make an odd number of arguments, at least
  // three.
  if (argc - first_arg < 3 || (argc - first_arg) % 2 != 1) {
    std::fprintf(stderr,
                 "usage: array_insert [--transactions=N] CONNECTION-STRING TABLE FILE [TABLE FILE "
                 "...]\n");
    return 2;
  }
  std::vector<TableRows> tables;
  for (int i = first_arg + 1; i + 1 < argc; i += 2) {
    TableRows t;
    t.table = argv[i];
    t.rows = read_rows(argv[i + 1], t.nulls);
    tables.push_back(std::move(t));
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version has to be set before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!ok(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(argv[first_arg]), SQL_NTS,
                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
    report(SQL_HANDLE_DBC, dbc, "connect");
    return 1;
  }
  // With autocommit off, SQLEndTran below decides where each transaction ends.
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  long inserted = 0;
  bool all_ok = true;
  const auto n = static_cast<size_t>(transactions);
  for (size_t part = 0; part < n && all_ok; ++part) {
    for (const TableRows& t : tables) {
      // Consecutive parts share a boundary, so no row is skipped or sent twice: 10 rows in 3 parts
      // give 0-3, 3-6 and 6-10.
      const size_t first = t.rows.size() * part / n, last = t.rows.size() * (part + 1) / n;
      if (!(all_ok = insert_rows(dbc, t, first, last, inserted))) break;
    }
    // A failure rolls back only the current part; parts committed earlier stay in the database,
    // and the loop condition stops any further ones.
    SQLEndTran(SQL_HANDLE_DBC, dbc, all_ok ? SQL_COMMIT : SQL_ROLLBACK);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  std::printf("%ld\n", inserted);
  return all_ok ? 0 : 1;
}
