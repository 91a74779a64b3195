// Private to the ODBC library: the low-level routines, each one ODBC call or a short fixed
// sequence of them on one record. They turn outcomes into values and raise OdbcError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "odbc/records.h"

namespace lorvane::odbc::detail {

// Environment and connections.
void open_environment(EnvironmentRecord& env);
void close_environment(EnvironmentRecord& env);
Value list_drivers(EnvironmentRecord& env);
enum class SourceScope { User, System, All };
Value list_sources(EnvironmentRecord& env, SourceScope scope);
void open_connection(EnvironmentRecord& env, ConnectionRecord& conn, std::string_view text);
void close_connection(ConnectionRecord& conn);
// Releases handles at the end of a record's life without raising (destructors): open work is
// rolled back, failures are ignored.
void abandon_connection(ConnectionRecord& conn) noexcept;
void abandon_statement(StatementRecord& stmt) noexcept;
void abandon_environment(EnvironmentRecord& env) noexcept;
void use_catalog(ConnectionRecord& conn, std::string_view catalog);
// `value` is an integer or a pointer; `indicator` the length/type indicator.
void set_connection(ConnectionRecord& conn, int attribute, std::intptr_t value, int indicator);
std::int32_t get_connection(ConnectionRecord& conn, int attribute);
void end_transaction(ConnectionRecord& conn, bool commit);
void set_commit_mode(ConnectionRecord& conn, bool autocommit);
// Login and query time-outs: an integer, or a time's total seconds rounded; none gives nothing.
std::optional<std::int64_t> timeout_seconds(const Value& timeout);

// Statements and parameters.
void open_statement(ConnectionRecord& conn, StatementRecord& stmt);
std::string translate_statement(ConnectionRecord& conn, std::string_view sql);
void prepare_statement(StatementRecord& stmt, const std::string& sql);
void bind_parameters(StatementRecord& stmt, const std::vector<Value>& rows);
void free_parameters(StatementRecord& stmt);
void execute_statement(StatementRecord& stmt);
std::int64_t affected_rows(StatementRecord& stmt);
bool more_results(StatementRecord& stmt);
void name_cursor(StatementRecord& stmt, std::string_view name);
// `padded` is the catalog request without `strict`, with seven none values appended.
void catalog_statement(StatementRecord& stmt, const std::vector<Value>& padded, bool strict);
void set_statement(StatementRecord& stmt, int attribute, std::intptr_t value, int indicator);
void free_statement(StatementRecord& stmt);
void close_statement(StatementRecord& stmt);
void set_access(StatementRecord& stmt, Access access);
void set_bookmarks(StatementRecord& stmt, bool on);
void set_query_timeout(StatementRecord& stmt, const Value& timeout);
// The console hex dump of a buffer (debug? on).
std::string buffer_dump(const void* data, std::size_t bytes);
void dump(StatementRecord& stmt, const void* data, std::size_t bytes);

// Result columns and fetching.
enum class Direction { All, Next, Back, Head, Tail, At, Skip };
Value count_columns(StatementRecord& stmt);
std::vector<ColumnRecord> describe_columns(StatementRecord& stmt);
void bind_columns(StatementRecord& stmt);
void free_columns(StatementRecord& stmt);
Value fetch_columns(StatementRecord& stmt, Direction direction, std::int64_t offset);
Value fetch_value(StatementRecord& stmt, int column);
void set_cursor(StatementRecord& stmt, int row);
Value describe_result(StatementRecord& stmt);
Value retrieve_columns(StatementRecord& stmt, Direction direction, std::int64_t offset);
// Effective flat?/names?: the statement's, else its connection's, else the environment's.
bool effective_flat(const StatementRecord& stmt);
bool effective_names(const StatementRecord& stmt);

// Attributes and information types.
Value pick_metadata(Record& record, int identifier, bool attribute);
inline Value pick_attribute(Record& record, int id) {
  return pick_metadata(record, id, true);
}
inline Value pick_information(Record& record, int id) {
  return pick_metadata(record, id, false);
}

}  // namespace lorvane::odbc::detail
