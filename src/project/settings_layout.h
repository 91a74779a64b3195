// The settings pages as data: their panels in display order and, for each field, its label, its
// configuration key and its kind of widget. The window builds its widgets from this table and
// fills them through set_settings_to_fields, so what the pages show and write is decided here,
// without a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "store/value.h"

namespace lorvane {

enum class SettingsWidget { CheckBox, TextField, DropDown, Other };

struct SettingsFieldSpec {
  std::string_view label;
  std::string_view key;
  SettingsWidget widget = SettingsWidget::TextField;
  bool masked = false;                    // a secret: never shown in readable form
  bool file_chooser = false;              // a "Select" button beside it picks a file
  std::vector<std::string_view> choices;  // the entries of a drop-down list
};

struct SettingsPanelSpec {
  std::string_view page;   // "General" or "Database"
  std::string_view title;  // "General Settings", ...
  std::vector<SettingsFieldSpec> fields;
};

// Both pages, panel by panel, in display order.
const std::vector<SettingsPanelSpec>& settings_layout();

// What one widget shows after filling. A field whose configuration value is none gets no text,
// tick or choice: its widget is emptied.
struct SettingsFieldDisplay {
  std::string key;
  std::optional<std::string> text;  // a text field
  std::optional<bool> checked;      // a check box
  std::optional<int> choice;        // a drop-down: 0-based entry, -1 when the value is missing
  std::string problem;              // a value the widget cannot show, as a one-line message
};

// set-settings-to-ui for the settings pages: the display of every field of the layout, in
// order. Prints "Source DB:" / "Target DB:" and the value before choosing a drop-down entry.
// root-xml-folder is shown with every backslash turned into a slash, and the loaded value
// changes with it.
std::vector<SettingsFieldDisplay> set_settings_to_fields(Session& session);

}  // namespace lorvane
