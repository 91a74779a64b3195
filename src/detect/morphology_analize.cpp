#include "detect/morphology_analize.h"

#include <filesystem>
#include <optional>
#include <string>

#include "detect/first_pass_fill.h"
#include "detect/morphology_memory.h"
#include "detect/template_pairs.h"
#include "detect/template_statistics.h"
#include "parser/dispatch.h"
#include "parser/file_identity.h"
#include "parser/file_reset.h"
#include "parser/parser_runtime.h"
#include "project/project_loaders.h"

namespace lorvane {

namespace {

MaybeError file_not_found(Session& session, std::string_view message) {
  const auto& path = session.parser_state.file_full_path;
  session.console.line(message, path ? *path : "none");
  if (session.alert) session.alert(session, "File-Not-Found");
  return make_error(ErrorId::FileNotFound);
}

// Whether the detection copy holds one section with one subsection template.
bool single_subsection(const Session& session) {
  const Value& copy = session.project_state.data_templates_morphology;
  if (!copy.is_map() || copy.as_map().size() != 1) return false;
  const Value& section = copy.as_map().entries().front().value;
  if (!section.is_map() || section.as_map().size() != 1) return false;
  return is_node(section.as_map().entries().front().value);
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

MaybeError morphology_analize(Session& session, DetectionFiles* files) {
  ParserState& state = session.parser_state;
  session.console.line("Morphology analysis...");
  state.check_morphology_mode = true;
  state.check_morphology_mode_first_pass = true;
  state.section_name = Value();
  state.sub_section_name = Value();

  if (!session.project_state.project_name) {
    session.console.line("You should open Project before start parsing");
    return std::nullopt;
  }
  state.file_guid = simple_guid_generator();

  // The detection copy is filled by every detection, so each gets a fresh one; the files are
  // read again only when they changed, where the caller keeps them.
  if (files) {
    files->load(session);
  } else {
    // A loader prints its own failure and keeps the field it had.
    discard(load_data_templates(session));
    discard(load_matching_rules(session));
    discard(load_tag_casting_rules(session));
  }

  if (!state.file_full_path) return file_not_found(session, "[ERROR] XML File not specified:");
  if (!file_exists(*state.file_full_path)) {
    return file_not_found(session, "[ERROR] File do not exists:");
  }
  const std::shared_ptr<const std::string> content = read_file_content(session);
  if (!content) {
    session.console.line("[ERROR] XML file-content is NONE");
    return std::nullopt;
  }

  // Without a window, a project of one section with one subsection has no choice to make, and
  // nothing shows the counts: the passes over the document are skipped (the choice is printed
  // and remembered the same).
  const bool choice_made = !session.ui && single_subsection(session);
  if (!choice_made) {
    if (files) files->copy_filled();
    FirstPassFill(session).run(*content);
  }

  Value statistics =
      calculate_filling_data_templates(session.project_state.data_templates_morphology);
  colorize_stat_and_find_best_sections(session, statistics);

  if (session.config.use_same_morphology_for_all_files_in_folder) {
    session.console.line("use-same-morphology-for-all-files-in-folder: true");
    remember_morpology_section_for_folder(session);
  }
  if (session.config.use_same_morphology_for_same_file_name_pattern) {
    session.console.line("use-same-morphology-for-same-file-name-pattern: true");
    remember_file_pattern_morphology_type(session);
  }

  state.check_morphology_mode_first_pass = false;
  // The second pass fills the selected subsection of the detection copy for the window and
  // records the chains unknown to the section; parse-file's own parse that follows (it holds the
  // file's text meanwhile) records the same chains, so without a window it is not needed.
  const bool parse_follows = parser_runtime(session).held_content != nullptr;
  if (!choice_made && (session.ui || !parse_follows)) {
    if (files) files->copy_filled();
    run_parser(session, *content);
  }
  return std::nullopt;
}

}  // namespace lorvane
