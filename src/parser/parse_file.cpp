/*
 * Runs one parse, from the file path in the parser state to finished `data`. After the early
 * checks an optional template detection runs, the selected template is looked up, and a checksum
 * decides whether the content is new. New content passes through a fixed chain: reset, data from
 * the template, the parser, root tag removal, the report of unknown tags, the post walk and,
 * except for NoSQL, injection. The steps hand their results on through the session.
 */
#include "parser/parse_file.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <system_error>

#include "parser/dispatch.h"
#include "parser/file_identity.h"
#include "parser/file_reset.h"
#include "parser/fill.h"
#include "parser/ignore_list.h"
#include "parser/injection.h"
#include "parser/parser_runtime.h"
#include "store/notation.h"

namespace lorvane {

namespace {

void alert(Session& session, std::string_view text) {
  if (session.alert) session.alert(session, text);
}

ErrorValue file_not_found(Session& session) {
  alert(session, "File-Not-Found");
  return make_error(ErrorId::FileNotFound);
}

// Megabytes rounded to four places, as "0.0123" (at least one decimal).
std::string megabytes_text(std::uintmax_t bytes) {
  const double mb = std::round(static_cast<double>(bytes) / 1048576.0 * 10000.0) / 10000.0;
  // Trailing zeros go until one digit is left after the point: 1572864 bytes print as 1.5000 and
  // become 1.5, while 2097152 bytes become 2.0.
  std::string text = fmt::format("{:.4f}", mb);
  while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

// Minutes and seconds wrap at 60 while hours have no upper bound: 3725000042 microseconds give
// 1:02:05.000042.
std::string elapsed_text(std::chrono::steady_clock::duration d) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  const long long hours = us / 3600000000LL;
  const long long minutes = us / 60000000LL % 60;
  const long long seconds = us / 1000000LL % 60;
  return fmt::format("{}:{:02}:{:02}.{:06}", hours, minutes, seconds, us % 1000000LL);
}

// Looks up the section, then the sub-section in it. A missing map or an unset name gives none,
// which parse_file answers with its "No template" error.
Value selected_template(const Session& session) {
  const Value& templates = session.project_state.data_templates;
  const auto& state = session.parser_state;
  if (!templates.is_map() || state.section_name.is_none()) return Value();
  const Value subsections = templates.as_map().get(state.section_name);
  if (!subsections.is_map() || state.sub_section_name.is_none()) return Value();
  return subsections.as_map().get(state.sub_section_name);
}

void remove_root_tag(Session& session) {
  auto& values = session.data.as_block().values();
  // Visits key positions only, so a value that is the word `tag` is not taken for the key. The
  // loop ends with the first match, as the erase shifts the pairs behind it.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (values[i].has_symbol() && equal_ignoring_case(values[i].spelling(), "tag")) {
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i),
                   values.begin() + static_cast<std::ptrdiff_t>(i + 2));
      break;
    }
  }
  // Positions after the removed pair moved: the index goes (placement state is kept in `data`
  // itself, so a later fill pass, the "~" values', indexes it anew as it stands; most parses
  // have none).
  parser_runtime(session).data_index.clear();
}

void report_unknown_chains(Session& session) {
  auto& state = session.parser_state;
  if (state.unknown_tag_list.empty()) return;
  alert(session, "unknown-tags");
  if (session.ui) session.ui->set_message_line("Some Unknown tags!");
  if (!state.log_unknown_tags || !session.project_state.project_name) return;
  const auto log =
      session.folders.log_folder / (*session.project_state.project_name + "_unknown_tags.txt");
  // With the error code, remove does not throw, and a log that does not exist yet is no obstacle.
  std::error_code ec;
  std::filesystem::remove(log, ec);
  std::string text;
  for (const auto& entry : state.unknown_tag_list) {
    text += unknown_chain_log_line(entry);
    text += '\n';
  }
  if (auto error = write_file_atomically(log, text)) {
    session.console.line("[ERROR] Unknown tags log not written:", error->message());
  }
}

}  // namespace

MaybeError parse_file(Session& session, bool display) {
  auto& state = session.parser_state;
  // Without a project the call prints a hint and returns no error value, unlike the checks that
  // follow.
  if (!session.project_state.project_name) {
    session.console.line("You should open Project before start parsing");
    return std::nullopt;
  }
  if (!state.file_full_path) {
    session.console.line("[ERROR] XML File not specified:", "none");
    return file_not_found(session);
  }
  const std::string path = *state.file_full_path;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    session.console.line("[ERROR] File do not exists:", path);
    return file_not_found(session);
  }
  // A failed size query affects only this printout, which then shows 0.0MB.
  const auto size = std::filesystem::file_size(path, ec);
  session.console.line(path + " size: " + megabytes_text(ec ? 0 : size) + "MB");
  // The file is read once for the conversion: template detection and the parse take its text.
  const FileContentHold hold(session, path);
  if (hold.problem()) {
    session.console.line("[ERROR] " + *hold.problem());
    return make_error(*hold.problem());
  }

  if (session.template_detection && !session.template_detection->if_known_morphology(session)) {
    // Detection prints its own failure; the parse then goes on with the selected template.
    discard(session.template_detection->morphology_analize(session));
  }
  // Looked up after detection, so it follows the section names as detection leaves them.
  session.data_pointer = selected_template(session);
  state.check_morphology_mode = false;
  // Returning here comes before the reset and refill below, which need a template to build from.
  if (!session.data_pointer.is_map() && !session.data_pointer.is_block()) {
    const std::string message = "No template for section: " + form(state.section_name) +
                                " sub-section: " + form(state.sub_section_name);
    session.console.line("[ERROR]", message);
    return make_error(message);
  }

  MaybeError result;
  if (const auto content = read_file_content(session)) {
    const std::string checksum = crc32_hex(*content, session.document_threads);
    // An equal checksum skips the whole chain, so the file is not filled into `data` a second
    // time.
    if (!state.file_checksum || *state.file_checksum != checksum) {
      every_new_file_action(session);
      start_data_from_template(session);
      const auto started = std::chrono::steady_clock::now();
      // Without a window nothing reads the file's text after the scan (the window may show it).
      run_parser(session, *content,
                 session.ui ? nullptr : &parser_runtime(session).scanned_text_release);
      state.file_checksum = checksum;
      remove_root_tag(session);
      report_unknown_chains(session);
      post_walk(session);
      if (!session.config.target_database.is(DatabaseKind::NoSQL)) {
        create_injected_data_copy(session);
      } else {
        session.console.line("[WARNING] Injection is skipped for the NoSQL target");
      }
      // The fill of this document is over: its index goes before the output steps need memory.
      parser_runtime(session).data_index.clear();
      session.console.line("Parsing time:",
                           elapsed_text(std::chrono::steady_clock::now() - started));
      // A growth problem does not stop the chain: the steps above have run and `data` can still be
      // shown, and the caller gets the error at the end.
      const auto& problem = parser_runtime(session).first_growth_problem;
      if (!problem.empty()) result = make_error(problem);
    } else {
      session.console.line("[Warning] File already parsed!");
    }
  }
  // Also reached when the file was skipped as already parsed; the window then shows the `data`
  // already there.
  if (display && session.ui) session.ui->show_data(session.data);
  return result;
}

}  // namespace lorvane
