// Result columns: description, column-wise binding for a window of rows, fetching in every
// direction, conversion of each cell into a value, and long values read piece by piece.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "odbc/column_names.h"
#include "odbc/odbc_api.h"
#include "odbc/routines.h"
#include "odbc/wide_text.h"

namespace lorvane::odbc::detail {

namespace {

bool is_interval(int t) {
  return t >= SQL_INTERVAL_YEAR && t <= SQL_INTERVAL_MINUTE_TO_SECOND;
}
bool is_long_text(int t) {
  return t == SQL_WLONGVARCHAR || t == SQL_LONGVARCHAR;
}
bool is_long(int t) {
  return is_long_text(t) || t == SQL_LONGVARBINARY;
}
bool is_text_type(int t) {
  return t == SQL_WCHAR || t == SQL_WVARCHAR || t == SQL_CHAR || t == SQL_VARCHAR;
}

// Buffer type and slot bytes by the binding table. Narrow texts (decimals, big integers, GUIDs,
// intervals) get room for a sign and a decimal point besides the reported digits, so that a
// value such as -123.45 in NUMERIC(5,2) is never cut.
void choose_binding(ColumnRecord& c, bool bookmark, std::int64_t limit) {
  // The branches must agree with convert_cell, which reads each cell back by the same SQL type and
  // slot size.
  const auto size = static_cast<std::int64_t>(c.size);
  const int t = c.sql_type;
  if (bookmark) {
    c.buffer_type = SQL_C_VARBOOKMARK, c.slot = size;
  } else if (is_long_text(t)) {
    // The limit counts UTF-16 units, with one more for the closing zero: a limit of 100 takes 202
    // bytes. With no limit the slot is empty and the value is left for fetch_value.
    c.buffer_type = SQL_C_WCHAR, c.slot = limit == 0 ? 0 : (limit + 1) * 2;
  } else if (is_text_type(t)) {
    c.buffer_type = SQL_C_WCHAR, c.slot = (size + 1) * 2;
  } else if (t == SQL_DECIMAL || t == SQL_NUMERIC || t == SQL_GUID || is_interval(t) ||
             t == SQL_BIGINT) {
    // For NUMERIC(5,2) the slot is 5 + 3 = 8 bytes: seven characters of "-123.45" and the closing
    // zero.
    c.buffer_type = SQL_C_CHAR, c.slot = size + 3;
  } else if (t == SQL_SMALLINT || t == SQL_INTEGER || t == SQL_TINYINT) {
    c.buffer_type = SQL_C_LONG, c.slot = 4;
  } else if (t == SQL_REAL || t == SQL_FLOAT || t == SQL_DOUBLE) {
    c.buffer_type = SQL_C_DOUBLE, c.slot = 8;
  } else if (t == SQL_BIT) {
    c.buffer_type = SQL_C_BIT, c.slot = 1;
  } else if (t == SQL_TYPE_DATE) {
    c.buffer_type = SQL_C_TYPE_DATE, c.slot = 6;
  } else if (t == SQL_TYPE_TIME) {
    c.buffer_type = SQL_C_TYPE_TIME, c.slot = 6;
  } else if (t == SQL_TYPE_TIMESTAMP) {
    // Six two-byte fields and a four-byte fraction make 16 bytes.
    c.buffer_type = SQL_C_TYPE_TIMESTAMP, c.slot = 16;
  } else if (t == SQL_LONGVARBINARY) {
    c.buffer_type = SQL_C_BINARY, c.slot = limit;
  } else if (t == SQL_VARBINARY || t == SQL_BINARY) {
    c.buffer_type = SQL_C_BINARY, c.slot = size;
  } else {
    c.buffer_type = SQL_C_WCHAR, c.slot = (size + 1) * 2;
  }
}

// The number a decimal text gives: an integer for a whole number within 32 bits, else a
// float; the text itself when it is no number.
// The day of a date or timestamp structure.
Date calendar_date(SQLSMALLINT year, SQLUSMALLINT month, SQLUSMALLINT day) {
  Date date;
  date.year = year;
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(day);
  return date;
}

Value decimal_value(const std::string& text) {
  std::int32_t i = 0;
  const char* end = text.data() + text.size();
  // A parse counts only when it uses the whole text. "42" becomes an integer; "12.50" stops at the
  // point and "3000000000" overflows, so both go on to the float parse. A text with a leading "+"
  // matches neither and stays a string.
  auto [p, ec] = std::from_chars(text.data(), end, i);
  if (ec == std::errc() && p == end) return Value::integer(i);
  double d = 0;
  auto [q, ec2] = std::from_chars(text.data(), end, d);
  if (ec2 == std::errc() && q == end && !text.empty()) return Value::number(d);
  return Value::string(text);
}

// Makes a value of one bound cell. The indicator gives the length in bytes of the full value, even
// when the driver cut it to fit the slot, so each length is capped by the slot before the cell is
// read.
Value convert_cell(const ColumnRecord& c, const std::uint8_t* cell, SQLLEN indicator, bool bookmark,
                   std::int64_t limit) {
  const int t = c.sql_type;
  if (is_long(t) && limit == 0 && !bookmark) {
    // Only NULL or not is known here, since the column was bound with slots of no bytes; the word
    // stands for a value still to be read. The cell must not be touched.
    return indicator == SQL_NULL_DATA ? Value() : Value::word("deferred");
  }
  if (indicator == SQL_NULL_DATA) return Value();
  // An unknown total counts as larger than any slot, so the minimums below settle on what the slot
  // can hold.
  const std::int64_t full =
      indicator == SQL_NO_TOTAL ? std::numeric_limits<std::int64_t>::max() : indicator;
  auto wide_text = [&](std::int64_t max_units) {
    // One unit of the slot belongs to the closing zero. With a limit of 10 the slot is 22 bytes; a
    // text of 50 units reports 100, and min(50, 10) gives 10.
    std::int64_t units = std::min<std::int64_t>(full / 2, c.slot / 2 - 1);
    units = std::min(units, max_units);
    return Value::string(
        utf8_from_units(cell, static_cast<std::size_t>(std::max<std::int64_t>(units, 0))));
  };
  auto narrow_text = [&] {
    std::int64_t bytes = std::min<std::int64_t>(full, c.slot - 1);
    return std::string(reinterpret_cast<const char*>(cell),
                       static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)));
  };
  auto bytes_of = [&](std::int64_t max_bytes) {
    std::int64_t n = std::min(std::min(full, c.slot), max_bytes);
    return Value::binary(std::vector<std::uint8_t>(cell, cell + std::max<std::int64_t>(n, 0)));
  };
  // Tested before the types, because a bookmark is bound as bytes whatever SQL type the driver
  // reports for it.
  if (bookmark) return bytes_of(c.slot);
  if (is_text_type(t)) return wide_text(std::numeric_limits<std::int64_t>::max());
  if (is_long_text(t)) return wide_text(limit);
  if (t == SQL_DECIMAL || t == SQL_NUMERIC) return decimal_value(narrow_text());
  if (t == SQL_SMALLINT || t == SQL_INTEGER || t == SQL_TINYINT) {
    SQLINTEGER i;
    // Copied rather than cast, since a cell is only a position in a byte buffer.
    std::memcpy(&i, cell, 4);
    return Value::integer(i);
  }
  if (t == SQL_DOUBLE || t == SQL_FLOAT || t == SQL_REAL) {
    double d;
    std::memcpy(&d, cell, 8);
    return Value::number(d);
  }
  if (t == SQL_BIT) return Value::logic(cell[0] == 1);
  // Big integers stay text: a 32-bit integer could not hold them all, and a float would lose
  // digits beyond 53 bits.
  if (t == SQL_BIGINT || t == SQL_GUID || is_interval(t)) return Value::string(narrow_text());
  if (t == SQL_LONGVARBINARY) return bytes_of(limit);
  if (t == SQL_VARBINARY || t == SQL_BINARY) return bytes_of(c.slot);
  if (t == SQL_TYPE_DATE) {
    SQL_DATE_STRUCT d;
    std::memcpy(&d, cell, sizeof d);
    return Value::date(calendar_date(d.year, d.month, d.day));
  }
  if (t == SQL_TYPE_TIME) {
    SQL_TIME_STRUCT s;
    std::memcpy(&s, cell, sizeof s);
    return Value::time(TimeOfDay{static_cast<std::uint8_t>(s.hour),
                                 static_cast<std::uint8_t>(s.minute),
                                 static_cast<std::uint8_t>(s.second), 0});
  }
  if (t == SQL_TYPE_TIMESTAMP) {
    SQL_TIMESTAMP_STRUCT s;
    std::memcpy(&s, cell, sizeof s);
    Date date = calendar_date(s.year, s.month, s.day);
    date.has_time = true;
    date.hour = static_cast<std::uint8_t>(s.hour),
    date.minute = static_cast<std::uint8_t>(s.minute);
    date.second = static_cast<std::uint8_t>(s.second);
    // ODBC gives the fraction in billionths of a second, so it needs no scaling.
    date.nanosecond = static_cast<std::int32_t>(s.fraction);
    return Value::date(date);
  }
  // The remaining types were bound as wide text by the last branch of choose_binding.
  return wide_text(std::numeric_limits<std::int64_t>::max());
}

SQLSMALLINT orientation(Direction d) {
  switch (d) {
    case Direction::Back:
      return SQL_FETCH_PRIOR;
    case Direction::Head:
      return SQL_FETCH_FIRST;
    case Direction::Tail:
      return SQL_FETCH_LAST;
    case Direction::At:
      return SQL_FETCH_ABSOLUTE;
    case Direction::Skip:
      return SQL_FETCH_RELATIVE;
    default:
      // Directions not named above move forward, among them All, which fetch_columns repeats until
      // the rows run out.
      return SQL_FETCH_NEXT;
  }
}

bool is_bookmark_record(const StatementRecord& stmt, std::size_t index) {
  // With bookmarks on, the first record describes ODBC column 0, and the data columns follow from
  // index 1.
  return stmt.bookmarks && index == 0;
}

Value integer_or_float(std::int64_t n) {
  if (n >= std::numeric_limits<std::int32_t>::min() &&
      n <= std::numeric_limits<std::int32_t>::max())
    return Value::integer(static_cast<std::int32_t>(n));
  return Value::number(static_cast<double>(n));
}

}  // namespace

// The nearest setting wins: statement, then connection, then environment. An explicit false on the
// statement hides a true further out, while a value that is not a logic passes the question on.
// With nothing set the answer is false.
bool effective_flat(const StatementRecord& stmt) {
  if (stmt.flat.is_logic()) return stmt.flat.as_logic();
  auto conn = stmt.conn();
  if (conn && conn->flat.is_logic()) return conn->flat.as_logic();
  auto env = stmt.env();
  return env && env->flat.is_true();
}

// Settled by the same order of levels as effective_flat.
bool effective_names(const StatementRecord& stmt) {
  if (stmt.names.is_logic()) return stmt.names.as_logic();
  auto conn = stmt.conn();
  if (conn && conn->names.is_logic()) return conn->names.as_logic();
  auto env = stmt.env();
  return env && env->names.is_true();
}

// Yields none instead of 0 for a statement without a result set; describe_result and
// retrieve_columns both test for that none.
Value count_columns(StatementRecord& stmt) {
  SQLSMALLINT n = 0;
  SQLRETURN rc =
      checked(stmt, "SQLNumResultCols", [&] { return SQLNumResultCols(stmt.handle, &n); });
  check_success_only(rc, stmt);
  return n == 0 ? Value() : Value::integer(n);
}

// Needs stmt.cols from count_columns first. The records come in column order, with the bookmark
// column in front when bookmarks are on, and the index arithmetic in the other functions rests on
// that.
std::vector<ColumnRecord> describe_columns(StatementRecord& stmt) {
  const std::int64_t limit = stmt.limit_or_zero();
  const int cols = stmt.cols.is_integer() ? stmt.cols.as_integer() : 0;
  std::vector<SQLWCHAR> name(128, 0);
  std::vector<ColumnRecord> result;
  for (int n = stmt.bookmarks ? 0 : 1; n <= cols; ++n) {
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = checked(stmt, "SQLDescribeColW", [&] {
      return SQLDescribeColW(stmt.handle, static_cast<SQLUSMALLINT>(n), name.data(), 127,
                             &name_length, &type, &size, &digits, &nullable);
    });
    check_success_only(rc, stmt);
    ColumnRecord c;
    // The driver reports the full length of a name even when it cut it. A name of 200 units is
    // read as 126, which with the closing zero fills the 127 units offered.
    c.name = utf8_from_units(name.data(),
                             static_cast<std::size_t>(std::clamp<int>(name_length, 0, 126)));
    c.sql_type = type;
    c.size = size;
    c.digits = digits;
    c.nullable = nullable;
    choose_binding(c, n == 0, limit);
    result.push_back(std::move(c));
  }
  return result;
}

// Allocates one buffer and one row of indicators per column and gives their addresses to the
// driver, which writes to them on every later fetch. They must stay in place until free_columns
// unbinds them.
void bind_columns(StatementRecord& stmt) {
  // The binding lasts over several fetches; only free_columns clears the flag and lets a new
  // window size or new columns take effect.
  if (stmt.status_allocated) return;
  const auto window = static_cast<std::size_t>(stmt.window);
  stmt.status.assign(window, 0);
  stmt.status_allocated = true;
  set_statement(stmt, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0);
  set_statement(stmt, SQL_ATTR_ROW_ARRAY_SIZE, static_cast<std::intptr_t>(window), 0);
  const bool unbound_long = stmt.limit_or_zero() == 0;
  for (std::size_t i = 0; i < stmt.columns.size(); ++i) {
    ColumnRecord& c = stmt.columns[i];
    const std::int64_t bytes = static_cast<std::int64_t>(window) * c.slot;
    // A window of 1000 rows with slots of 4,000,002 bytes would need about 4 GB, over the limit of
    // 2,147,483,647 bytes, and is refused before anything is allocated. A negative limit can give
    // a negative slot, which is caught here too.
    if (c.slot < 0 || bytes > std::numeric_limits<std::int32_t>::max())
      raise_odbc(ErrorId::LimitHit, {Value::word("ODBC")});
    try {
      c.buffer.assign(static_cast<std::size_t>(bytes), 0);
      c.indicators.assign(window, 0);
    } catch (const std::bad_alloc&) {
      raise_no_memory();
    }
    c.allocated = true;
    const bool bookmark = is_bookmark_record(stmt, i);
    // ODBC numbers data columns from 1 and keeps 0 for the bookmark, so the index is the number
    // only when bookmarks are on.
    const auto number = static_cast<SQLUSMALLINT>(stmt.bookmarks ? i : i + 1);
    // SQLBindCol takes a null address as a request to unbind, so a long column with a slot of 0
    // needs the real memory given to it below.
    SQLPOINTER data = c.buffer.empty() ? nullptr : c.buffer.data();
    if (unbound_long && is_long(c.sql_type) && !bookmark) {
      // A long column without a limit keeps no value in the window; it is bound with a buffer
      // of no bytes so that the indicators still tell a NULL from a value to read on demand.
      c.buffer.assign(window * 2, 0);
      data = c.buffer.data();
    }
    SQLRETURN rc = checked(stmt, "SQLBindCol", [&] {
      return SQLBindCol(stmt.handle, number, static_cast<SQLSMALLINT>(c.buffer_type), data,
                        static_cast<SQLLEN>(c.slot),
                        reinterpret_cast<SQLLEN*>(c.indicators.data()));
    });
    check_success_only(rc, stmt);
  }
}

// Undoes bind_columns and leaves the column descriptions alone, so the next retrieve_columns can
// bind afresh. Does nothing when no buffers are bound.
void free_columns(StatementRecord& stmt) {
  if (!stmt.status_allocated) return;
  stmt.status.clear();
  stmt.status.shrink_to_fit();
  stmt.status_allocated = false;
  for (auto& c : stmt.columns) {
    c.buffer = {};
    c.indicators = {};
    c.allocated = false;
  }
  // The driver must not keep addresses of released buffers.
  if (stmt.handle != nullptr) {
    checked(stmt, "SQLFreeStmt", [&] { return SQLFreeStmt(stmt.handle, SQL_UNBIND); });
  }
}

// Fetches one window, or with All every window up to the end, and converts the cells to values.
// bind_columns must have run, since the driver fills the buffers it bound.
Value fetch_columns(StatementRecord& stmt, Direction direction, std::int64_t offset) {
  const bool flat = effective_flat(stmt);
  const std::int64_t limit = stmt.limit_or_zero();
  std::vector<Value> result;
  // The driver writes the row count and the row states to these addresses during the fetch, so
  // both must stay valid until it returns.
  set_statement(stmt, SQL_ATTR_ROWS_FETCHED_PTR,
                reinterpret_cast<std::intptr_t>(&stmt.rows_fetched), 0);
  set_statement(stmt, SQL_ATTR_ROW_STATUS_PTR, reinterpret_cast<std::intptr_t>(stmt.status.data()),
                0);
  const SQLSMALLINT how = orientation(direction);
  // With a window of 100 and 250 rows, All fetches 100, 100 and 50 rows, and the fourth call
  // answers SQL_NO_DATA.
  for (;;) {
    stmt.rows_fetched = 0;
    SQLRETURN rc = checked(stmt, "SQLFetchScroll", [&] {
      return SQLFetchScroll(stmt.handle, how, static_cast<SQLLEN>(offset));
    });
    if (rc == SQL_NO_DATA) break;
    check_default(rc, stmt);
    if (rc == SQL_STILL_EXECUTING) raise_bad_bad(stmt);
    const std::size_t rows = static_cast<std::size_t>(stmt.rows_fetched);
    if (stmt.debug) {
      for (auto& c : stmt.columns) {
        // Only the part of each buffer that this fetch filled is dumped.
        dump(stmt, c.buffer.data(),
             std::min(c.buffer.size(), rows * static_cast<std::size_t>(c.slot)));
        dump(stmt, c.indicators.data(), std::min(c.indicators.size(), rows) * sizeof(SQLLEN));
      }
    }
    // Goes by the rows fetched and not by the window, because slots past them may hold cells of an
    // earlier fetch.
    for (std::size_t r = 0; r < rows; ++r) {
      std::vector<Value> row;
      // Flat results take the cells directly; otherwise each row collects its own block.
      std::vector<Value>& target = flat ? result : row;
      for (std::size_t i = 0; i < stmt.columns.size(); ++i) {
        const ColumnRecord& c = stmt.columns[i];
        // Cells of one column lie side by side: with slots of 22 bytes, row 2 starts at byte 44. A
        // long column without a limit has slot 0, so its rows all share one address, which
        // convert_cell does not read.
        const std::uint8_t* cell = c.buffer.data() + r * static_cast<std::size_t>(c.slot);
        SQLLEN indicator =
            r < c.indicators.size() ? static_cast<SQLLEN>(c.indicators[r]) : SQL_NULL_DATA;
        target.push_back(convert_cell(c, cell, indicator, is_bookmark_record(stmt, i), limit));
      }
      if (!flat) result.push_back(Value::block(std::move(row)));
    }
    // Holds the size of the last window that had rows, so 50 in a fetch of 250 by hundreds. A
    // fetch that finds none leaves the earlier value.
    stmt.fetched = Value::integer(static_cast<std::int32_t>(rows));
    if (direction != Direction::All) break;
  }
  return Value::block(std::move(result));
}

// Binds on first use, fetches, then brings the recorded position and the line layout of the result
// up to date.
Value retrieve_columns(StatementRecord& stmt, Direction direction, std::int64_t offset) {
  // A statement without a result set has no rows to fetch.
  if (stmt.cols.is_none() || stmt.columns.empty()) return Value::empty_block();
  bind_columns(stmt);
  Value rows = fetch_columns(stmt, direction, offset);
  if (stmt.access == Access::Forward) {
    stmt.position = Value::integer(0);
  } else {
    // Only cursors that are not forward-only are asked for their row number; an answer that is no
    // integer leaves the position as none.
    Value n = pick_attribute(stmt, SQL_ATTR_ROW_NUMBER);
    stmt.position = n.is_integer() ? n : Value();
  }
  // The window now holds other rows, so a row chosen by set_cursor no longer applies.
  if (stmt.cursor) stmt.cursor->position = 0;
  auto& values = rows.as_block().values();
  if (effective_flat(stmt)) {
    const std::size_t n = std::max<std::size_t>(stmt.columns.size(), 1);
    // Marks the first value of every row: with three columns, the values at 0, 3 and 6.
    for (std::size_t i = 0; i < values.size(); ++i) values[i].set_new_line(i % n == 0);
  } else {
    for (auto& row : values) row.set_new_line(true);
  }
  return rows;
}

// Answers the affected row count for a statement without a result set, else the column names. The
// order matters: describe_columns reads the count that count_columns has just stored.
Value describe_result(StatementRecord& stmt) {
  stmt.length = integer_or_float(affected_rows(stmt));
  stmt.cols = count_columns(stmt);
  if (stmt.cols.is_none()) return stmt.length;
  stmt.columns = describe_columns(stmt);
  std::vector<Value> names;
  if (effective_names(stmt)) {
    for (const auto& c : stmt.columns) names.push_back(Value::string(c.name));
    return Value::block(std::move(names));
  }
  for (auto& c : stmt.columns) {
    std::string normal = as_column(c.name);
    // A name that makes no valid word, such as "count(*)" with its parentheses, is kept as a
    // string in the driver's own spelling.
    c.word_name = is_word_text(normal) ? Value::word(normal) : Value::string(c.name);
    names.push_back(c.word_name);
  }
  return Value::block(std::move(names));
}

// Reads one text or binary value of the current row in pieces: the first row of the window after a
// fetch, or the one set_cursor chose. Other column types, an unknown column and NULL all give
// none.
Value fetch_value(StatementRecord& stmt, int column) {
  // Without bookmarks, column 0 gives -1, which turns into a huge unsigned index and fails the
  // range check below.
  const std::size_t index = static_cast<std::size_t>(stmt.bookmarks ? column : column - 1);
  if (column < 0 || index >= stmt.columns.size()) return Value();
  const int t = stmt.columns[index].sql_type;
  const bool text = is_long_text(t) || is_text_type(t);
  const bool binary = t == SQL_LONGVARBINARY || t == SQL_VARBINARY || t == SQL_BINARY;
  if (!text && !binary) return Value();
  const SQLSMALLINT c_type = text ? SQL_C_WCHAR : SQL_C_BINARY;
  std::vector<std::uint8_t> buffer(4096);
  std::vector<std::uint8_t> collected;
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = checked(stmt, "SQLGetData", [&] {
      return SQLGetData(stmt.handle, static_cast<SQLUSMALLINT>(column), c_type, buffer.data(), 4096,
                        &indicator);
    });
    if (rc == SQL_NO_DATA) break;
    if (!succeeded(rc)) raise_bad_bad(stmt);
    if (indicator == SQL_NULL_DATA) return Value();
    std::size_t piece;
    // The indicator tells the bytes still left before this call. A text of 10,000 bytes comes as
    // 4094, 4094 and 1812: each full buffer gives up two bytes to the closing zero, which must not
    // end up inside the text. Binary pieces use all 4096.
    if (rc == SQL_SUCCESS_WITH_INFO &&
        (indicator == SQL_NO_TOTAL || indicator > (text ? 4094 : 4096))) {
      piece = text ? 4094 : 4096;
    } else {
      piece = static_cast<std::size_t>(std::min<SQLLEN>(indicator, text ? 4094 : 4096));
    }
    collected.insert(collected.end(), buffer.begin(),
                     buffer.begin() + static_cast<std::ptrdiff_t>(piece));
    // SQL_SUCCESS returned the last piece; asking again would only answer SQL_NO_DATA (and
    // some drivers answer SQL_SUCCESS with nothing forever).
    if (rc == SQL_SUCCESS) break;
  }
  if (binary) return Value::binary(std::move(collected));
  // Decoded only once all pieces are joined, as a surrogate pair may be split between two of them.
  return Value::string(utf8_from_units(collected.data(), collected.size() / 2));
}

// Moves the driver's cursor to a row of the current window, counted from 1, so that fetch_value
// reads from it.
void set_cursor(StatementRecord& stmt, int row) {
  SQLRETURN rc = checked(stmt, "SQLSetPos", [&] {
    return SQLSetPos(stmt.handle, static_cast<SQLSETPOSIROW>(row), SQL_POSITION,
                     SQL_LOCK_NO_CHANGE);
  });
  if (rc == SQL_INVALID_HANDLE) raise_invalid_handle(stmt);
  if (rc == SQL_ERROR || rc == SQL_NEED_DATA || rc == SQL_STILL_EXECUTING) raise_bad_bad(stmt);
  // Recorded only after the driver accepted the move, so a failure keeps the old position.
  if (stmt.cursor) stmt.cursor->position = row;
}

}  // namespace lorvane::odbc::detail
