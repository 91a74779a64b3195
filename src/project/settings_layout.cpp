/*
 * Holds the settings pages as one static table and turns the loaded configuration into what the
 * widgets show. Filling walks the table in display order, looks each key up among the
 * configuration fields, reads the value from the session's Config and converts it by widget kind.
 * Table and fields are joined by key text alone, so a key that matches no field gives an emptied
 * widget, not an error. Filling also changes the session: it rewrites the XML folder and prints to
 * the console.
 */
#include "project/settings_layout.h"

#include <algorithm>

#include "store/config_keys.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// These helpers fill SettingsFieldSpec by position (label, key, widget, masked, file_chooser,
// choices), so a change in its member order must be carried into them. Label and key are views, so
// the characters must outlive the table; string literals do.
SettingsFieldSpec text(std::string_view label, std::string_view key) {
  return {label, key, SettingsWidget::TextField, false, false, {}};
}
SettingsFieldSpec secret(std::string_view label, std::string_view key) {
  return {label, key, SettingsWidget::TextField, true, false, {}};
}
SettingsFieldSpec check(std::string_view label, std::string_view key) {
  return {label, key, SettingsWidget::CheckBox, false, false, {}};
}
// The order of the choices fixes the index that filling reports: for target-database, "SQLite" is
// 1 and "NoSQL" is 2.
SettingsFieldSpec choice(std::string_view label, std::string_view key,
                         std::vector<std::string_view> choices) {
  return {label, key, SettingsWidget::DropDown, false, false, std::move(choices)};
}

// Changes its own copy, so the caller must store the result: a\b comes back as a/b.
std::string slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

const std::vector<SettingsPanelSpec>& settings_layout() {
  // Built on the first call and shared by later ones, so references to its panels and fields stay
  // valid between calls.
  static const std::vector<SettingsPanelSpec> layout{
      {"General",
       "General Settings",
       {
           text("XML folder:", "root-xml-folder"),
           check("Write to DB column filling stat. Column: filling_percent_stat should exists",
                 "xml-filling-stat"),
           check("Ignore Tag Namespaces. Like: <ns3:foo>", "ignore-namespaces"),
           check("Ignore Attributes Inside Tag. Like: <tag name=\"Jow\" city=\"London\">",
                 "ignore-tag-attributes"),
           check("Use the same morphology for the same name patterns",
                 "use-same-morphology-for-same-file-name-pattern"),
           check("Skip schema version tag", "skip-schema-version-tag"),
           check("All files in the parent folder have the same morphology",
                 "use-same-morphology-for-all-files-in-folder"),
           check("Generate DELETE query before insert", "delete-data-before-insert"),
           check("Connect to DB at project opening (requires restart!)",
                 "connect-to-db-at-project-opening"),
           choice("source-database:", "source-database", {"PostgreSQL", "SQLite"}),
           choice("target-database:", "target-database", {"PostgreSQL", "SQLite", "NoSQL"}),
       }},
      {"General",
       "Telegram Notifications",
       {
           text("bot-chatID:", "bot-chatID"),
           secret("bot-token:", "bot-token"),
           check("Send notification about parsing problems", "telegram-notifications"),
       }},
      {"Database",
       "PostgreSQL Settings",
       {
           text("Driver name:", "db-driver"),
           text("DB server:", "db-server"),
           text("DB port:", "db-port"),
           text("DB name:", "db-name"),
           text("DB user:", "db-user"),
           secret("DB password:", "db-pass"),
       }},
      {"Database",
       "SQLite Settings",
       {
           text("Driver name:", "sqlite-driver-name"),
           {"DB path:", "sqlite-db-path", SettingsWidget::TextField, false, true, {}},
       }},
      {"Database",
       "NoSQL Settings",
       {
           text("NoSQL URL:", "nosql-url"),
           check("Use a subsection name as a collection name",
                 "append-subsection-name-to-nosql-url"),
           text("Login:", "nosql-login"),
           secret("Password:", "nosql-pass"),
       }},
  };
  return layout;
}

std::vector<SettingsFieldDisplay> set_settings_to_fields(Session& session) {
  std::vector<SettingsFieldDisplay> shown;
  for (const auto& panel : settings_layout()) {
    for (const auto& spec : panel.fields) {
      SettingsFieldDisplay display;
      display.key = std::string(spec.key);
      const ConfigField* field = find_config_field(spec.key);
      const Value value = field ? config_value(session.config, *field) : Value();
      // An unknown key and an unset optional field both end here. The entry is still added, with
      // its key alone, so the result keeps one entry per field of the layout.
      if (value.is_none()) {
        shown.push_back(std::move(display));
        continue;
      }
      switch (spec.widget) {
        case SettingsWidget::TextField:
          // The value was read before the slashes were turned, so the text must come from the
          // updated configuration and not from it.
          if (spec.key == "root-xml-folder") {
            session.config.root_xml_folder = slashed(session.config.root_xml_folder);
            display.text = session.config.root_xml_folder;
          } else {
            display.text = form(value);
          }
          break;
        case SettingsWidget::CheckBox:
          // An unset telegram-notifications never gets here, so its checked stays empty, while a
          // stored false gives an unticked box.
          display.checked = value.is_true();
          break;
        case SettingsWidget::DropDown: {
          const std::string text = form(value);
          if (spec.key == "source-database") session.console.line("Source DB:", text);
          if (spec.key == "target-database") session.console.line("Target DB:", text);
          // Set before the search, so the test after the loop can read the choice even when no
          // entry matches. Letter case is ignored: "sqlite" selects entry 1.
          display.choice = -1;
          for (std::size_t i = 0; i < spec.choices.size(); ++i) {
            if (equal_ignoring_case(spec.choices[i], text)) display.choice = static_cast<int>(i);
          }
          // A source-database of "NoSQL" is a known kind but not an entry of that list, so the
          // choice stays -1 and the message names PostgreSQL/SQLite.
          if (*display.choice < 0) {
            std::string entries;
            for (const auto& c : spec.choices) {
              if (!entries.empty()) entries += '/';
              entries += c;
            }
            display.problem = "[WARNING] ";
            display.problem.append(spec.key).append(" \"").append(text);
            display.problem.append("\" of config.txt is not one of ").append(entries);
            display.problem.append(": choose one before saving the settings");
            session.console.line(display.problem);
          }
          break;
        }
        case SettingsWidget::Other:
          break;
      }
      shown.push_back(std::move(display));
    }
  }
  return shown;
}

}  // namespace lorvane
