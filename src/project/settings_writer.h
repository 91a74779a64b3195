// The settings writer: "config.txt" made from the settings pages' widgets, panel by panel, with
// the comments of the configuration template, written owner-only (it holds passwords and the
// bot token) through a temporary file, then loaded again.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/session.h"
#include "project/settings_layout.h"

namespace lorvane {

// One widget as the pages hand it over: its kind, its key and what it holds.
struct SettingsFieldValue {
  SettingsWidget widget = SettingsWidget::TextField;
  std::string key;          // the key the widget carries; empty when its data names none
  std::string text;         // a text field's text, a drop-down's selected entry
  bool checked = false;     // a check box
  bool has_choice = true;   // a drop-down with an entry selected
  std::string widget_kind;  // the kind of an Other widget, for its message
};

struct SettingsPanelValues {
  std::vector<SettingsFieldValue> fields;
};

// The values the pages hold for a configuration: the layout filled from `config`.
std::vector<SettingsPanelValues> settings_values_from_config(const Config& config);

// The text of "config.txt" for these panels. `written_keys` receives the keys written.
std::string settings_text(Console& console, std::span<const SettingsPanelValues> panels,
                          int job_number, std::vector<std::string>* written_keys = nullptr);

// extract-name-from-extra-and-value-from-face-and-save: writes "config.txt" of the open project
// and reloads the configuration. Keys of the file that the pages do not show are kept after
// the pages' lines. Refused, with its message and nothing written, without an open project or
// while a drop-down list has no entry selected. True when the file was written.
bool extract_name_from_extra_and_value_from_face_and_save(
    Session& session, std::span<const SettingsPanelValues> panels);

}  // namespace lorvane
