/*
 * Prepares a session for the next parse and supplies the file's text as UTF-8. The reset and the
 * start of `data` both read data-pointer, so the template must be in place before either runs.
 * File text passes through the session's runtime: while a hold lives, reads of the same path share
 * its string instead of going to disk.
 */
#include "parser/file_reset.h"

#include <system_error>

#include "parser/file_bytes.h"
#include "parser/file_identity.h"
#include "parser/fill.h"
#include "parser/node_metrics.h"
#include "parser/parser_runtime.h"
#include "parser/text_encoding.h"

namespace lorvane {

void every_new_file_action(Session& session) {
  auto& state = session.parser_state;
  if (session.ui) {
    session.ui->clear_parse_views();
    state.unknown_tag_list.clear();
  }
  state.list_of_tilda_words = collect_all_tilda_marked_keys_from_data(session.data_pointer);
  state.tilda_words_with_values = Value::empty_map();
  state.file_guid = simple_guid_generator();
  auto& rt = parser_runtime(session);
  rt.metrics = NodeMetrics::of_template(session.data_pointer);
  rt.growth_problem_nodes.clear();
  rt.first_growth_problem.clear();
  rt.extraction_depth = 0;
  // With no scope set, scoped fills start at the root of `data`.
  state.latest_block_in_data.reset();
}

void start_data_from_template(Session& session) {
  session.data = all_but_block(session.data_pointer);
  auto& rt = parser_runtime(session);
  // Fills reuse an index that already has a root, so one left from the previous document would
  // take the new values.
  rt.data_index.reset(session.data);
  // A new arena for the new document's texts; the last one goes with the values that use it.
  rt.text_arena = std::make_shared<TextArena>();
}

std::shared_ptr<const std::string> read_file_content(Session& session) {
  const auto& path = session.parser_state.file_full_path;
  if (!path) {
    session.console.line("Path to XML file not specified in UI");
    return nullptr;
  }
  session.console.line("Reading:", *path);
  const ParserRuntime& runtime = parser_runtime(session);
  // Paths are compared as text, so "a.xml" and "./a.xml" do not match.
  if (runtime.held_content && runtime.held_path == *path) return runtime.held_content;
  std::error_code ec;
  // A directory can be opened for reading and would otherwise come back as empty text.
  if (!std::filesystem::is_regular_file(*path, ec)) {
    session.console.line("[ERROR] File do not exists:", *path);
    return nullptr;
  }
  std::optional<std::string> content = read_file_bytes(*path, session.document_threads);
  if (!content) {
    session.console.line("[ERROR] File do not exists:", *path);
    return nullptr;
  }
  if (const auto problem = convert_to_utf8(*content)) {
    session.console.line("[ERROR] " + *problem);
    return nullptr;
  }
  return std::make_shared<const std::string>(std::move(*content));
}

FileContentHold::FileContentHold(Session& session, const std::string& path) : session_(session) {
  std::optional<std::string> content = read_file_bytes(path, session.document_threads);
  if (!content) return;
  problem_ = convert_to_utf8(*content);
  if (problem_) return;
  ParserRuntime& runtime = parser_runtime(session);
  runtime.held_content = std::make_shared<const std::string>(std::move(*content));
  runtime.held_path = path;
}

// Clears the session's slot whichever hold filled it, so holds on one session must not overlap.
// Strings already handed out stay alive through their shared pointers.
FileContentHold::~FileContentHold() {
  ParserRuntime& runtime = parser_runtime(session_);
  runtime.held_content.reset();
  runtime.held_path.clear();
}

}  // namespace lorvane
