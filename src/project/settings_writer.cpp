/*
 * Turns widget values back into "config.txt" and reloads it. The save first checks that a project
 * is open and that the drop-downs have a choice; settings_text then builds the lines and records
 * the keys it wrote, and kept_lines uses that record to pick the pairs of the existing file to
 * carry over. That order matters: kept_lines needs the finished record, and it must read the old
 * file before the new text replaces it.
 */
#include "project/settings_writer.h"

#include <algorithm>

#include "project/config_loader.h"
#include "project/project_paths.h"
#include "store/config_keys.h"
#include "store/job_record.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// The comment that follows a key's line, as in the configuration template.
std::string_view line_comment(std::string_view key) {
  // Each text starts with a space because settings_text joins it straight to the value. Keys are
  // matched here with letter case, unlike in find_config_field.
  if (key == "xml-filling-stat") return " ; table: filling_percent_stat should exists";
  if (key == "source-database") return " ; available values: PostgreSQL/SQLite";
  if (key == "target-database") return " ; available values: PostgreSQL/SQLite/NoSQL";
  return {};
}

// A text field's value: its text as a string. An empty field is none for the keys that may be
// none, and the empty string for the keys that must hold a string, which the loader would
// otherwise refuse.
std::string text_value(const SettingsFieldValue& field) {
  if (!field.text.empty()) return write(Value::string(field.text));
  const ConfigField* known = find_config_field(field.key);
  // An empty db-name is written as "" because its field is a plain string; an empty sqlite-db-path
  // is optional and becomes none, as does a key that has no field.
  if (known && config_field_kind(*known) == ConfigFieldKind::Text) return "\"\"";
  return "none";
}

int active_job_number(const Session& session) {
  return JobRecord(session.project_state.job_content).job_number().value_or(1);
}

bool contains_key(const std::vector<std::string>& keys, std::string_view key) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const std::string& k) { return equal_ignoring_case(k, key); });
}

// The pairs of the current file whose keys the pages do not write (settings without a widget,
// such as http-timeout), as lines in their written form.
std::string kept_lines(const std::filesystem::path& file, const std::vector<std::string>& written) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  ReadResult read = read_file_as_block(file);
  if (!read.ok()) return {};
  std::string lines;
  const auto& values = read.value.as_block().values();
  // Steps over key and value together and stops before a last element without a partner: of five
  // values, the pairs at 0 and 2 are looked at and the fifth is ignored.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (!values[i].is_set_word()) continue;
    const std::string& key = values[i].spelling();
    // settings_text writes job-number ahead of root-xml-folder without recording it, so it must be
    // excluded by name or the old line would stand beside the new one.
    if (equal_ignoring_case(key, "job-number") || contains_key(written, key)) continue;
    Value value = values[i + 1];
    // Cleared on the copy so that the value follows its key on the same line.
    value.set_new_line(false);
    lines += key + ": " + write(value) + "\n";
  }
  return lines;
}

}  // namespace

// Follows the same walk as set_settings_to_fields but leaves the configuration as it is and prints
// nothing. A drop-down takes the configured spelling as its text, and has_choice keeps its default
// of true.
std::vector<SettingsPanelValues> settings_values_from_config(const Config& config) {
  std::vector<SettingsPanelValues> panels;
  for (const auto& panel : settings_layout()) {
    SettingsPanelValues values;
    for (const auto& spec : panel.fields) {
      SettingsFieldValue field;
      field.widget = spec.widget;
      field.key = std::string(spec.key);
      const ConfigField* known = find_config_field(spec.key);
      const Value value = known ? config_value(config, *known) : Value();
      if (spec.widget == SettingsWidget::CheckBox) {
        field.checked = value.is_true();
      } else if (!value.is_none()) {
        field.text = form(value);
      }
      values.fields.push_back(std::move(field));
    }
    panels.push_back(std::move(values));
  }
  return panels;
}

std::string settings_text(Console& console, std::span<const SettingsPanelValues> panels,
                          int job_number, std::vector<std::string>* written_keys) {
  std::string text = "; allowed combinations: true false \"...\" none\n\n";
  for (const auto& panel : panels) {
    std::string lines;
    for (const auto& field : panel.fields) {
      // Such a widget is reported and passed over here, so the Other case of the switch below is
      // not reached.
      if (field.widget == SettingsWidget::Other) {
        console.line("unsupported face type:", field.widget_kind);
        continue;
      }
      if (field.key.empty()) {
        console.line(field.text);
        console.line("[ERROR] extra do not have name setted");
        continue;
      }
      std::string value;
      switch (field.widget) {
        case SettingsWidget::CheckBox:
          value = field.checked ? "true" : "false";
          break;
        case SettingsWidget::TextField:
          value = text_value(field);
          break;
        case SettingsWidget::DropDown:
          value = write(Value::string(field.text));
          break;
        case SettingsWidget::Other:
          break;
      }
      // No widget carries the job number, so its line is tied to this key: job 3 gives
      // "job-number: 3" just above the folder.
      if (field.key == "root-xml-folder")
        lines += "job-number: " + std::to_string(job_number) + "\n";
      lines += field.key + ": " + value + std::string(line_comment(field.key)) + "\n";
      // Skipped fields are not recorded, so a pair the old file holds for them is still kept. Keys
      // are added to the vector without clearing it first.
      if (written_keys) written_keys->push_back(field.key);
    }
    if (!lines.empty()) text += lines + "\n";
  }
  return text;
}

bool extract_name_from_extra_and_value_from_face_and_save(
    Session& session, std::span<const SettingsPanelValues> panels) {
  if (!session.project_state.project_name) {
    session.console.line("[ERROR] Project not open");
    return false;
  }
  // Looks through the panels before any text is built, so a refusal leaves the file and the loaded
  // configuration untouched.
  for (const auto& panel : panels) {
    for (const auto& field : panel.fields) {
      if (field.widget == SettingsWidget::DropDown && !field.has_choice) {
        session.console.line("[ERROR] " + field.key +
                             ": no value chosen in its list; config.txt was not written");
        return false;
      }
    }
  }
  std::vector<std::string> written;
  std::string text = settings_text(session.console, panels, active_job_number(session), &written);
  const auto file = project_paths(session.folders, *session.project_state.project_name).config();
  const std::string kept = kept_lines(file, written);
  if (!kept.empty()) text += kept + "\n";
  // A failed write returns before the reload, so the session goes on with the configuration it
  // had.
  if (auto error = write_file_atomically(file, text, true)) {
    session.console.line("[ERROR] " + error->message());
    return false;
  }
  // The file is saved; a configuration the loader refuses is printed and the old one kept.
  discard(load_job_config(session));
  return true;
}

}  // namespace lorvane
