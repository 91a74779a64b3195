#include "output/query_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "base/error.h"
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

// Replaces the file through a temporary file and a rename, so that a reader never sees half a
// log. Unlike write_file_atomically it does not sync to disk: the log is rewritten for every
// document of a queue, and two syncs per document would cost more than the conversion itself.
// After a power loss the log may be the previous one or missing, never partial.
// A temporary file of this process and session: several processes (workers of one queue)
// write the same log, and each rename then replaces it with one whole text.
fs::path temporary_log(const Session& session, const fs::path& file) {
  fs::path temp = file;
  temp += "." + std::to_string(::getpid()) + "-" +
          std::to_string(reinterpret_cast<std::uintptr_t>(&session)) + ".tmp";
  return temp;
}

// A step on the way to the log failed: the temporary file goes, and the error names the step.
ErrorValue abandon_log(const fs::path& temp, const fs::path& file, const char* step,
                       const std::string& reason) {
  std::error_code ignored;
  fs::remove(temp, ignored);
  return make_error("Cannot write file " + file.string() + " (" + step + "): " + reason);
}

// The finished temporary file becomes the log.
MaybeError put_log_in_place(const fs::path& temp, const fs::path& file) {
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) return abandon_log(temp, file, "rename", ec.message());
  return std::nullopt;
}

MaybeError replace_log(const Session& session, const fs::path& file, std::string_view text) {
  const fs::path temp = temporary_log(session, file);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // The reason is taken before the clean-up can change errno.
    if (!out) return abandon_log(temp, file, "write", std::strerror(errno));
  }
  return put_log_in_place(temp, file);
}

// The log as a copy of the file `source`, through the same temporary file and rename.
MaybeError replace_log_with_copy(const Session& session, const fs::path& file,
                                 const fs::path& source) {
  const fs::path temp = temporary_log(session, file);
  std::error_code ec;
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
  if (ec) return abandon_log(temp, file, "copy", ec.message());
  return put_log_in_place(temp, file);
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
  if (auto problem = replace_log(session, file, text)) {
    session.console.line("[WARNING] Can't write the query log:", problem->message());
  }
}

void share_last_insert_query(Session& session, const fs::path& written) {
  if (!has_queries_folder(session) || !ensure_folder(session)) return;
  const fs::path file = log_file(session, kLastInsertQueryFile);
  const fs::path temp = temporary_log(session, file);
  std::error_code ec;
  fs::remove(temp, ec);
  fs::create_hard_link(written, temp, ec);
  // Where the rename fails the link is gone again and the log is made as a copy.
  if (!ec && !put_log_in_place(temp, file)) return;
  if (auto problem = replace_log_with_copy(session, file, written)) {
    session.console.line("[WARNING] Can't write the query log:", problem->message());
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
