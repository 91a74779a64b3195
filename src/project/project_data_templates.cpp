/*
 * Changes the data templates in memory and writes them back to the open project. Both deletions
 * edit the map first and then call the save with an empty text, which skips the template edit and
 * only writes the file, reloads it and adds missing ignore files. After a successful reload the
 * state holds what the file gives, not the map that was edited.
 */
#include "project/project_data_templates.h"

#include "project/project_loaders.h"
#include "project/project_paths.h"
#include "project/project_rules.h"
#include "store/notation.h"
#include "store/template_values.h"

namespace lorvane {

namespace {

// The subsection template from the edited text, or nothing (after printing why) when the text
// does not read.
std::optional<Value> template_from_text(Session& session, std::string_view text) {
  ReadResult read = read_as_block(text);
  if (!read.ok()) {
    session.console.line("[ERROR] The template was not changed: " + read.error->text());
    return std::nullopt;
  }
  // Building the map reports a problem by throwing, unlike the read above, so both kinds of
  // failure end as a printed line and an empty result.
  try {
    return map_from_pairs(set_all_values_to_none_for_data(read.value));
  } catch (const Error& e) {
    session.console.line("[ERROR] The template was not changed: " + e.value().message());
    return std::nullopt;
  }
}

// The section is compared without regard to case, so "Invoice.txt" (11 characters, the first 7
// compared) serves a section named invoice. A file named just ".txt" does not count, and a folder
// that cannot be opened gives no entries and so false.
bool has_ignore_file(const std::filesystem::path& folder, const Value& section) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    auto name = entry.path().filename().string();
    if (name.size() > 4 && name.ends_with(".txt") &&
        equal_ignoring_case(std::string_view(name).substr(0, name.size() - 4), form(section)))
      return true;
  }
  return false;
}

}  // namespace

bool save_new_sections_struct_and_content(Session& session, std::string_view template_text) {
  if (!session.project_state.project_name) return false;
  const ProjectPaths paths = project_paths(session.folders, *session.project_state.project_name);
  const ParserState& state = session.parser_state;
  Value& templates = session.project_state.data_templates;

  if (!state.section_name.is_none() && !state.sub_section_name.is_none() &&
      !template_text.empty() && template_text != " ") {
    if (auto subsection_template = template_from_text(session, template_text)) {
      Value section = templates.as_map().get(state.section_name);
      // A section that is missing or holds something other than a map gets a new map, stored in
      // the templates before it is filled.
      if (!section.is_map()) {
        section = Value::empty_map();
        templates.as_map().put(state.section_name, section);
      }
      // Nothing is put back after this line, so the edit relies on section sharing its map with
      // the value stored in templates.
      section.as_map().put(state.sub_section_name, *subsection_template);
    }
  }

  auto file = session.project_state.data_templates_path.empty()
                  ? paths.data_templates()
                  : session.project_state.data_templates_path;
  // A failed save returns before the reload and the ignore files; the edit stays in memory.
  if (auto error = save(file, templates)) {
    session.console.line("[ERROR] " + error->message());
    return false;
  }
  // When the reload fails, the field keeps the edited map and the loop below runs over that.
  discard(load_data_templates(session));  // it prints its failure

  for (const Value& section : session.project_state.data_templates.as_map().keys()) {
    if (has_ignore_file(paths.ignores_folder(), section)) continue;
    auto ignore_file = paths.ignore_file(form(section));
    if (auto error = write_file_atomically(ignore_file, "")) {
      session.console.line("[ERROR] " + error->message());
      // One ignore file that cannot be written does not stop the others, nor does it change the
      // result, which speaks of the templates file.
      continue;
    }
    session.console.line("File created: ", ignore_file.string());
  }
  return true;
}

bool delete_section(Session& session, const Value& section) {
  if (!session.project_state.project_name) return false;
  const ProjectPaths paths = project_paths(session.folders, *session.project_state.project_name);
  // The section has to leave the map before the save below, which creates an ignore file for each
  // section it still finds and would bring back the one deleted here.
  session.project_state.data_templates.as_map().remove(section);
  std::error_code ec;
  std::filesystem::remove(paths.ignore_file(form(section)), ec);
  const bool rules_written = remove_section_from_all_rules(session, section);
  // Both results are stored before they are combined; with the calls written inside the ||, a
  // written rule file would skip the save.
  const bool templates_written = save_new_sections_struct_and_content(session, "");
  return rules_written || templates_written;
}

bool delete_subsection(Session& session, const Value& section, const Value& subsection) {
  Value found = session.project_state.data_templates.as_map().get(section);
  // As in the save, the removal reaches the templates through the shared map.
  if (found.is_map()) found.as_map().remove(subsection);
  return save_new_sections_struct_and_content(session, "");
}

}  // namespace lorvane
