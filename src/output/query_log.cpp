#include "output/query_log.h"

#include <fstream>
#include <system_error>

#include "store/notation.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Without a log folder (no start-up has set one) the logs are not kept: a relative "queries"
// folder would land wherever the program happens to run.
bool has_queries_folder(const Session& session) {
  return !session.folders.log_folder.empty();
}

fs::path log_file(const Session& session, std::string_view name) {
  return session.folders.queries_folder() / std::string(name);
}

bool ensure_folder(Session& session) {
  std::error_code ec;
  fs::create_directories(session.folders.queries_folder(), ec);
  if (ec) {
    session.console.line("[WARNING] Can't create the queries folder:",
                         session.folders.queries_folder().string() + " " + ec.message());
    return false;
  }
  return true;
}

}  // namespace

void clear_query_logs(Session& session) {
  if (!has_queries_folder(session)) return;
  for (auto name : {kErrorQueryFile, kLastInsertQueryFile}) {
    std::error_code ec;
    fs::remove(log_file(session, name), ec);
  }
}

void write_last_insert_query(Session& session, const std::string& text) {
  if (!has_queries_folder(session) || !ensure_folder(session)) return;
  const fs::path file = log_file(session, kLastInsertQueryFile);
  if (auto e = write_file_atomically(file, text)) {
    session.console.line("[WARNING] Can't write the query log:", e->message());
  }
}

void append_error_query(Session& session, const std::string& entry) {
  if (!has_queries_folder(session) || !ensure_folder(session)) return;
  const fs::path file = log_file(session, kErrorQueryFile);
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << entry;
  out.flush();
  if (!out) session.console.line("[WARNING] Can't write the query log:", file.string());
}

}  // namespace lorvane
