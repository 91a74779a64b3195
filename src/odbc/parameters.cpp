// Parameter rows bound column-wise as arrays: one value array and one indicator array per
// placeholder, one SQLBindParameter per placeholder, so that one SQLExecute sends every row.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "odbc/odbc_api.h"
#include "odbc/routines.h"
#include "odbc/wide_text.h"

namespace lorvane::odbc::detail {

namespace {

bool is_text(const Value& v) {
  return v.is_string() || v.is(Kind::File);
}

// Slot bytes of one parameter position, by the kinds of its values.
std::int64_t slot_size(const std::vector<Value>& rows, std::size_t p) {
  std::int64_t slot = 0;
  for (const auto& row : rows) {
    const Value& v = row.as_block().values()[p];
    if (is_text(v)) {
      slot =
          std::max<std::int64_t>(slot, (static_cast<std::int64_t>(utf16_length(v.text())) + 1) * 2);
    } else if (v.is(Kind::Binary)) {
      slot = std::max<std::int64_t>(slot, static_cast<std::int64_t>(v.as_binary().size()));
    } else if (v.is_integer()) {
      return 4;
    } else if (v.is_float()) {
      return 8;
    } else if (v.is_logic()) {
      return 1;
    } else if (v.is(Kind::Time)) {
      return 6;
    } else if (v.is(Kind::Date)) {
      return v.as_date().has_time ? 16 : 6;
    } else if (slot == 0) {
      slot = 1;
    }
  }
  return slot;
}

struct Binding {
  SQLSMALLINT c_type = SQL_C_DEFAULT;
  SQLSMALLINT sql_type = SQL_TYPE_NULL;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
};

// Writes one value into its slot and indicator; a value that is not none sets the binding.
void write_value(const Value& v, std::uint8_t* slot, std::int64_t slot_bytes, SQLLEN& indicator,
                 Binding& b) {
  indicator = 0;
  if (is_text(v)) {
    // The slot holds the longest text of the column and its terminating zero unit.
    const std::size_t units = write_utf16(v.text(), slot);
    std::memset(slot + units * 2, 0, 2);
    indicator = static_cast<SQLLEN>(units * 2);
    b = {SQL_C_WCHAR, SQL_WVARCHAR, static_cast<SQLULEN>(slot_bytes / 2 - 1), 0};
  } else if (v.is(Kind::Binary)) {
    const auto& bytes = v.as_binary();
    if (!bytes.empty()) std::memcpy(slot, bytes.data(), bytes.size());
    indicator = static_cast<SQLLEN>(bytes.size());
    b = {SQL_C_BINARY, SQL_VARBINARY, static_cast<SQLULEN>(slot_bytes), 0};
  } else if (v.is_integer()) {
    SQLINTEGER i = v.as_integer();
    std::memcpy(slot, &i, 4);
    b = {SQL_C_LONG, SQL_INTEGER, 0, 0};
  } else if (v.is_float()) {
    double d = v.as_float();
    std::memcpy(slot, &d, 8);
    b = {SQL_C_DOUBLE, SQL_DOUBLE, 0, 0};
  } else if (v.is_logic()) {
    slot[0] = v.as_logic() ? 1 : 0;
    b = {SQL_C_BIT, SQL_BIT, 0, 1};
  } else if (v.is(Kind::Time)) {
    const auto& t = v.as_time();
    SQL_TIME_STRUCT ts{t.hour, t.minute, t.second};
    std::memcpy(slot, &ts, sizeof ts);
    b = {SQL_C_TYPE_TIME, SQL_TYPE_TIME, 0, 0};
  } else if (v.is(Kind::Date) && v.as_date().has_time) {
    const auto& d = v.as_date();
    // Fractions of a second are dropped.
    SQL_TIMESTAMP_STRUCT ts{
        static_cast<SQLSMALLINT>(d.year), d.month, d.day, d.hour, d.minute, d.second, 0};
    std::memcpy(slot, &ts, sizeof ts);
    b = {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 0, 7};
  } else if (v.is(Kind::Date)) {
    const auto& d = v.as_date();
    SQL_DATE_STRUCT ds{static_cast<SQLSMALLINT>(d.year), d.month, d.day};
    std::memcpy(slot, &ds, sizeof ds);
    b = {SQL_C_TYPE_DATE, SQL_TYPE_DATE, 0, 0};
  } else {
    indicator = SQL_NULL_DATA;
  }
}

}  // namespace

void bind_parameters(StatementRecord& stmt, const std::vector<Value>& rows) {
  const std::size_t row_count = rows.size();
  set_statement(stmt, SQL_ATTR_PARAMSET_SIZE, static_cast<std::intptr_t>(row_count), 0);
  stmt.paramset_size = row_count;  // known also when a later binding fails
  const std::size_t count = rows.empty() ? 0 : rows.front().as_block().size();
  for (std::size_t p = 0; p < count; ++p) {
    const std::int64_t slot = slot_size(rows, p);
    ParameterArrays arrays;
    arrays.slot = slot;
    try {
      // Never a null array: drivers refuse a null buffer for values that are not NULL (empty
      // binaries in every row give a slot of 0).
      arrays.values.assign(std::max<std::size_t>(row_count * static_cast<std::size_t>(slot), 1), 0);
      arrays.indicators.assign(row_count, 0);
    } catch (const std::bad_alloc&) {
      raise_no_memory();
    }
    Binding binding;
    for (std::size_t r = 0; r < row_count; ++r) {
      SQLLEN& indicator = reinterpret_cast<SQLLEN&>(arrays.indicators[r]);
      write_value(rows[r].as_block().values()[p], arrays.values.data() + r * slot, slot, indicator,
                  binding);
    }
    stmt.params.push_back(std::move(arrays));
    ParameterArrays& kept = stmt.params.back();
    SQLPOINTER values = kept.values.data();
    if (stmt.debug) {
      dump(stmt, values, row_count * static_cast<std::size_t>(slot));
      dump(stmt, kept.indicators.data(), kept.indicators.size() * sizeof(SQLLEN));
    }
    SQLRETURN rc = checked(stmt, "SQLBindParameter", [&] {
      return SQLBindParameter(stmt.handle, static_cast<SQLUSMALLINT>(p + 1), SQL_PARAM_INPUT,
                              binding.c_type, binding.sql_type, binding.size, binding.digits,
                              values, static_cast<SQLLEN>(slot),
                              reinterpret_cast<SQLLEN*>(kept.indicators.data()));
    });
    check_default(rc, stmt);
  }
}

void free_parameters(StatementRecord& stmt) {
  stmt.params.clear();
}

}  // namespace lorvane::odbc::detail
