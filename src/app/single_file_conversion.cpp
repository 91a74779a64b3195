#include "app/single_file_conversion.h"

#include <algorithm>

#include "app/folder_conversion.h"
#include "app/system_env.h"
#include "output/json_output.h"
#include "output/parsed_document.h"
#include "output/query_log.h"
#include "output/sql_output.h"
#include "output/text_sink.h"
#include "parser/parse_file.h"
#include "project/project_paths.h"
#include "store/notation.h"

namespace lorvane {

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// Whether the loaded data templates hold a subsection template to parse into. Without one every
// value of the document would be unmatched and nothing could be converted.
bool has_a_template(const Value& templates) {
  // Templates nest as section, then subsection, so two levels are searched. One map or block at
  // the second level is enough; a section holding only plain values does not count.
  if (!templates.is_map()) return false;
  for (const Map::Entry& section : templates.as_map().entries()) {
    if (!section.value.is_map()) continue;
    for (const Map::Entry& sub : section.value.as_map().entries())
      if (sub.value.is_map() || sub.value.is_block()) return true;
  }
  return false;
}

// Declared ahead because the public functions below call them before their definitions in the
// second unnamed namespace.
bool convert(Session& session, const ConversionRequest& request, BatchConversion* batch);
bool place_output(Session& session, TextSink& sink, const std::filesystem::path& output,
                  bool log_left, BatchConversion* batch);

}  // namespace

OutputFormat output_format(std::string_view text) {
  auto lower = ascii_lowercase(text);
  if (lower == "json") return OutputFormat::Json;
  if (lower == "sql") return OutputFormat::Sql;
  return OutputFormat::Unknown;
}

std::optional<InputFileParts> split_input_file(std::string_view input_file) {
  auto last = input_file.find_last_of("/\\");
  if (last == std::string_view::npos) return std::nullopt;
  auto name = input_file.substr(last + 1);
  // The search runs on a lowercased copy but the cut is made in the original, so "/in/Bill.XML"
  // gives "Bill" and "/in/". Without ".xml" the position is npos and the whole name is the base;
  // "/in/.xml" leaves an empty base and is refused.
  auto end = ascii_lowercase(name).find(".xml");
  auto base = name.substr(0, end);
  if (base.empty()) return std::nullopt;
  return InputFileParts{std::string(base), std::string(input_file.substr(0, last + 1))};
}

std::filesystem::path resolve_against_data_folder(const Session& session, std::string_view path) {
  std::filesystem::path p{std::string(path)};
  // With no data folder set, a relative path stays relative to the working directory.
  if (p.is_relative() && !session.folders.app_data_folder.empty())
    return session.folders.app_data_folder / p;
  return p;
}

std::filesystem::path conversion_output_path(const Session& session, const InputFileParts& input,
                                             const std::optional<std::string>& output_folder,
                                             OutputFormat format) {
  std::string path = output_folder.value_or(input.source_folder);
  // A source folder already ends in its separator, while a given folder may not: "out" and "Bill"
  // become "out/Bill.json" on Linux. An empty output folder gets no separator, since one would
  // turn the name into a path from the root.
  if (!path.empty() && !is_separator(path.back()))
    path += std::filesystem::path::preferred_separator;
  path += input.base_name + (format == OutputFormat::Json ? ".json" : ".sql");
  return resolve_against_data_folder(session, path);
}

bool convert_single_file(Session& session, const ConversionRequest& request,
                         bool process_ends_after) {
  // The one conversion of the process: its large steps may take the other cores it may run on.
  constexpr unsigned kMostDocumentThreads = 8;
  const unsigned before = session.document_threads;
  session.document_threads = std::min(usable_cores(), kMostDocumentThreads);
  // A window may still show the flat data; without one, nothing does after the process ends.
  session.rows_left_to_exit = process_ends_after && !session.is_ui_loaded();
  const bool converted = convert(session, request, nullptr);
  session.document_threads = before;
  session.rows_left_to_exit = false;
  return converted;
}

bool convert_file_of_batch(Session& session, const ConversionRequest& request,
                           BatchConversion& batch) {
  // Only the caller's setting survives the reset, so results of the previous file cannot pass for
  // this one's. An output still unplaced is dropped here and must be placed before the batch is
  // reused.
  const bool place_later = batch.place_later;
  batch = BatchConversion{};
  batch.place_later = place_later;
  return convert(session, request, &batch);
}

bool place_batch_output(Session& session, BatchConversion& batch) {
  // Also the answer to a second call for the same file, because the first one empties `unplaced`
  // whether placing worked or not.
  if (!batch.unplaced) return false;
  const bool placed = place_output(session, *batch.unplaced, batch.output, batch.log_left, &batch);
  batch.unplaced.reset();  // a temporary file left by a failure goes with it
  return placed;
}

namespace {

bool convert(Session& session, const ConversionRequest& request, BatchConversion* batch) {
  const std::string& input = *request.input_file;
  auto parts = split_input_file(input);
  if (!parts) {
    session.console.line("[ERROR] Can't extract base name from input XML file");
    return false;
  }
  const OutputFormat format = output_format(*request.format);
  if (format == OutputFormat::Unknown) {
    session.console.line("[ERROR] Unknow output format:", *request.format);
    return false;
  }
  const auto output = conversion_output_path(session, *parts, request.output_folder, format);

  const auto input_path = resolve_against_data_folder(session, input);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(input_path, ec)) {
    session.console.line("[ERROR] File do not exists:", native_path(input_path));
    return false;
  }
  // parse_file takes no path argument; the session carries it, so this has to be set before the
  // call.
  session.parser_state.file_full_path = input_path.string();
  if (!has_a_template(session.project_state.data_templates)) {
    const auto templates =
        project_paths(session.folders, session.project_state.project_name.value_or(""))
            .data_templates();
    session.console.line("[ERROR] The data templates file holds no template:",
                         native_path(templates));
    return false;
  }
  // Each step prints its own failure; nothing is printed twice.
  if (parse_file(session)) return false;
  // A parse can end without an error and still leave no values to convert.
  if (!holds_parsed_values(session)) {
    discard(refuse_empty_document(session));  // it prints the refusal
    return false;
  }

  // The text goes into the output file as it is made. The SQL text's query log is made from
  // that file once it is written.
  TextSink sink(output, batch == nullptr);
  // Stays false for JSON, so the finishing step touches the query log for SQL text only.
  bool log_left = false;
  if (format == OutputFormat::Json) {
    if (convert_data_to_json(session, &sink)) return false;
  } else {
    if (data_to_sql(session, SqlMode::PlainText, batch ? QueryLogs::Caller : QueryLogs::Left,
                    &log_left, &sink))
      return false;
  }
  // write_out is tried only when the caller asked for late placing. If it fails, control falls
  // through to place_output, which finishes the sink at once.
  if (batch && batch->place_later && sink.write_out()) {
    batch->output = output;
    batch->log_left = log_left;
    // The sink moves to the heap because it has to outlive this call.
    batch->unplaced = std::make_unique<TextSink>(std::move(sink));
    return true;
  }
  return place_output(session, sink, output, log_left, batch);
}

// Syncs the written text and renames it over the output, and says so.
bool place_output(Session& session, TextSink& sink, const std::filesystem::path& output,
                  bool log_left, BatchConversion* batch) {
  if (auto error = sink.finish()) {
    // The log is normally made from the finished file; without one, the text is recovered from the
    // sink, if it still can be, so the query is kept.
    if (log_left) {
      if (auto text = sink.recovered_text()) write_last_insert_query(session, *text);
    }
    session.console.error(error->message());
    return false;
  }
  // A batch only records what its caller needs for the log. For a single conversion the log is
  // made here, after finish, because it is taken from the file under its final name.
  if (batch) {
    batch->output = output;
    batch->log_left = log_left;
  } else if (log_left) {
    share_last_insert_query(session, output);
  }
  session.console.line("Generated:", native_path(output));
  return true;
}

}  // namespace

}  // namespace lorvane
