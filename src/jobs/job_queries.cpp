/*
 * Turns the job held in the session into the SQL text that selects or counts the waiting rows of
 * the queue. The select part and the condition part are built separately and joined, and the count
 * query is then cut from that finished text, so both queries always share the same table and
 * conditions. Values from the job are first evaluated, and the type of each value decides which
 * comparison is written. Nothing here runs a query; the callers do that, and the variants that are
 * not quiet also overwrite a log file.
 */
#include "jobs/job_queries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "output/outgoing_text.h"
#include "output/sql_text.h"
#include "store/job_record.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

JobRecord job_of(const Session& session) {
  // The record is made anew on each call, so a query follows the job content the session holds at
  // that moment.
  return JobRecord(session.project_state.job_content);
}

// The job file is read without evaluation: the words true and false become logic values here,
// also inside blocks.
Value evaluated(const Value& v) {
  if (v.is_word()) {
    if (equal_ignoring_case(v.spelling(), "true")) return Value::logic(true);
    if (equal_ignoring_case(v.spelling(), "false")) return Value::logic(false);
    return v;
  }
  if (v.is_block()) {
    std::vector<Value> items;
    for (const Value& item : v.as_block().values()) items.push_back(evaluated(item));
    return Value::block(std::move(items));
  }
  return v;
}

std::string key_name(const Value& key) {
  return key.has_symbol() ? key.spelling() : form(key);
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

// The block must not be empty, which condition() checks before the call. The first item alone
// picks the form for the whole block: an integer or a text that reads as a word gives an IN list,
// a text that reads as a date gives a day or a range. Any other first item gives an empty string,
// which adds no condition.
std::string block_condition(const std::string& q, const Block& items) {
  const Value& first = items.values().front();
  if (first.is_integer()) {
    std::vector<std::string> parts;
    for (const Value& item : items.values()) {
      // Only the first item is known to be an integer here, so each later one is checked again: 1,
      // 2 and the text a become IN (1, 2, 'a').
      parts.push_back(item.is_number() ? form(item) : sql_quoted_text(form(item)));
    }
    return " AND " + q + " IN (" + joined(parts) + ")";
  }
  if (!first.is_string()) return {};
  ReadResult kind = read(first.as_string());
  if (!kind.ok()) return {};
  if (kind.value.is_word()) {
    std::vector<std::string> parts;
    for (const Value& item : items.values()) parts.push_back(sql_quoted_text(form(item)));
    return " AND " + q + " IN (" + joined(parts) + ")";
  }
  if (kind.value.is(Kind::Date)) {
    if (items.size() == 1) return " AND " + q + " = DATE(" + sql_quoted_text(form(first)) + ")";
    // Both bounds are included. The dates are used in the order given, so a first date later than
    // the second matches no row.
    if (items.size() == 2) {
      return " AND " + q + " >= DATE(" + sql_quoted_text(form(first)) + ")" + " AND " + q +
             " <= DATE(" + sql_quoted_text(form(items.values()[1])) + ")";
    }
  }
  return {};
}

// Each piece starts with " AND " because the caller appends it to a condition that is already
// there; an empty result leaves the query unchanged.
std::string condition(Console* console, const std::string& q, const Value& v) {
  if (v.is_block()) {
    if (v.as_block().empty()) return {};
    return block_condition(q, v.as_block());
  }
  if (v.is_string()) {
    const std::string& text = v.as_string();
    // These two texts, in any letter case, test for a missing value instead of being compared as
    // text, since "= NULL" is not true for any row in SQL.
    if (equal_ignoring_case(text, "NULL")) return " AND " + q + " IS NULL";
    if (equal_ignoring_case(text, "NOT NULL")) return " AND " + q + " IS NOT NULL";
    return " AND " + q + " = " + sql_quoted_text(text);
  }
  // A row whose column is NULL matches neither IS true nor IS false.
  if (v.is_logic()) return " AND " + q + " IS " + (v.as_logic() ? "true" : "false");
  if (v.is_integer()) return " AND " + q + " = " + form(v);
  if (console != nullptr) console->line("[ERROR] Unkown type during job SQL generation");
  return {};
}

// order_by with its column between double quotes, unless the job quoted it itself.
std::string order_clause(const std::string& text) {
  // A text holding a double quote is passed on whole; otherwise id DESC becomes "id" DESC.
  if (text.find('"') != std::string::npos) return text;
  const std::vector<std::string> pieces = blank_separated_pieces(text);
  if (pieces.empty()) return text;
  std::string out = sql_column_name(pieces[0]);
  if (pieces.size() > 1) out += " " + pieces[1];
  return out;
}

void write_query_log(const Session& session, const char* name, const std::string& text) {
  const std::filesystem::path folder = session.folders.queries_folder();
  // A failure to create the folder is not reported here, because the write below then fails and
  // prints its own line. A log that can't be written does not stop the query from being returned.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) session.console.line("[ERROR] Can't write query log:", (folder / name).string());
}

// Whether a table name is already written as SQL writes one: dot-separated parts, each a plain
// identifier or a double-quoted one with its inner quotes doubled (a job may quote a name that
// needs it itself, as order_by may).
bool is_written_as_sql_name(std::string_view name) {
  if (!is_outgoing_text(name)) return false;
  // At the top of each round, this index stands at the start of a name part.
  std::size_t at = 0;
  while (true) {
    if (at < name.size() && name[at] == '"') {
      std::size_t i = at + 1;
      // A doubled quote is stepped over as a pair, so the scan stops only at the closing quote. In
      // "a""b" it skips from index 2 to 4 and stops at 5.
      while (i < name.size() && (name[i] != '"' || (i + 1 < name.size() && name[i + 1] == '"')))
        i += name[i] == '"' ? 2 : 1;
      if (i >= name.size() || i == at + 1) return false;  // unterminated or empty
      at = i + 1;
    } else {
      // Without a further dot, find gives npos and min turns it into the end of the name, so
      // main.files is checked as main and then files.
      const std::size_t end = std::min(name.find('.', at), name.size());
      if (!is_plain_sql_identifier(name.substr(at, end - at))) return false;
      at = end;
    }
    if (at == name.size()) return true;
    if (name[at] != '.') return false;
    ++at;
  }
}

}  // namespace

std::optional<Value> active_sub_configuration(const Session& session) {
  return job_of(session).active_sub_configuration();
}

std::string generate_select_part(const Session& session) {
  std::vector<std::string> columns;
  // The column order must stay that of the job's fields: the processing loop reads the id from the
  // first column, the file path from the second and extra columns by position.
  for (const Value& f : job_of(session).select_fields())
    columns.push_back(sql_column_name(key_name(f)));
  return "SELECT " + joined(columns) + " FROM " + queue_table_name(session);
}

std::string queue_table_name(const Session& session) {
  const std::string name =
      job_of(session).xml_table_name().value_or(std::string(kDefaultXmlTableName));
  return is_written_as_sql_name(name) ? name : sql_table_name(name);
}

std::string where_condition_text(const Session& session, Console* console) {
  std::string text = " WHERE parsing_status IS NULL ";
  if (auto sub = active_sub_configuration(session)) {
    const auto& items = sub->as_block().values();
    // The items alternate between column and value; a last column without a value is left out.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      text += condition(console, sql_column_name(key_name(items[i])), evaluated(items[i + 1]));
    }
  }
  const JobRecord job = job_of(session);
  text += " ORDER BY " + order_clause(job.order_by().value_or(std::string(kDefaultOrderBy))) +
          " LIMIT " + job.limit().value_or(std::string(kDefaultLimit)) + ";";
  return text;
}

std::string generate_where_condition(Session& session) {
  return where_condition_text(session, &session.console);
}

std::string generate_full_select_query(Session& session) {
  std::string query = generate_select_part(session) + generate_where_condition(session);
  // The text is logged before it is run, so the file shows the latest query even when the database
  // refuses it.
  write_query_log(session, "select-job-query.txt", query);
  return query;
}

// The text needs a select followed by a from; without a from, substr throws. For example, SELECT
// "id" FROM xml_files WHERE x = 1 ORDER BY "id" LIMIT 5; becomes SELECT COUNT(*) FROM xml_files
// WHERE x = 1.
std::string count_form_of(const std::string& full) {
  std::string folded = full;  // ASCII lower case keeps every byte in place
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::size_t select_end = folded.find("select") + 6;
  const std::size_t from = folded.find("from", select_end);
  std::string query = full.substr(0, select_end) + " COUNT(*) " + full.substr(from);
  // LIMIT and the semicolon follow ORDER BY, so one cut removes all three. A LIMIT left in would
  // restrict the single result row, not the number counted.
  const std::size_t order = query.find("ORDER BY", select_end);
  if (order != std::string::npos) query.resize(order);
  return query;
}

std::string count_of_unprocessed_files_sql_query(Session& session) {
  session.console.line("count-of-unprocessed-files-sql-query");
  // Counting therefore rewrites the log of the select query too.
  std::string query = count_form_of(generate_full_select_query(session));
  write_query_log(session, "count-select-job-query.txt", query);
  return query;
}

std::string quiet_count_query(const Session& session) {
  return count_form_of(generate_select_part(session) + where_condition_text(session, nullptr));
}

}  // namespace lorvane
