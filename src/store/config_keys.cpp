/*
 * Ties configuration keys to members of Config through member pointers held in a variant.
 * find_config_field gives the entry, and config_field_kind and config_value visit its target, so
 * the member's declared type decides both the kind reported and the Value built. A new member type
 * needs a variant alternative and an overload in both visitors, or the visit does not compile.
 */
#include "store/config_keys.h"

#include <array>

namespace lorvane {

namespace {

// The size must follow the rows: more rows than 28 do not compile, while a larger size would add
// entries with an empty key and a null member pointer.
const std::array<ConfigField, 28> kFields{{
    {"root-xml-folder", &Config::root_xml_folder},
    {"xml-filling-stat", &Config::xml_filling_stat},
    {"ignore-namespaces", &Config::ignore_namespaces},
    {"ignore-tag-attributes", &Config::ignore_tag_attributes},
    {"use-same-morphology-for-same-file-name-pattern",
     &Config::use_same_morphology_for_same_file_name_pattern},
    {"skip-schema-version-tag", &Config::skip_schema_version_tag},
    {"use-same-morphology-for-all-files-in-folder",
     &Config::use_same_morphology_for_all_files_in_folder},
    {"delete-data-before-insert", &Config::delete_data_before_insert},
    {"connect-to-db-at-project-opening", &Config::connect_to_db_at_project_opening},
    {"source-database", &Config::source_database},
    {"target-database", &Config::target_database},
    {"bot-chatID", &Config::bot_chat_id},
    {"bot-token", &Config::bot_token},
    {"telegram-notifications", &Config::telegram_notifications},
    {"db-driver", &Config::db_driver},
    {"db-server", &Config::db_server},
    {"db-port", &Config::db_port},
    {"db-name", &Config::db_name},
    {"db-user", &Config::db_user},
    {"db-pass", &Config::db_pass},
    {"sqlite-driver-name", &Config::sqlite_driver_name},
    {"sqlite-db-path", &Config::sqlite_db_path},
    {"nosql-url", &Config::nosql_url},
    {"append-subsection-name-to-nosql-url", &Config::append_subsection_name_to_nosql_url},
    {"nosql-login", &Config::nosql_login},
    {"nosql-pass", &Config::nosql_pass},
    {"http-timeout", &Config::http_timeout_seconds},
    {"telegram-api-url", &Config::telegram_api_url},
}};

}  // namespace

std::span<const ConfigField> config_fields() {
  return kFields;
}

// The pointer leads into the static table, so callers may keep it, but they must test it for null
// before use.
const ConfigField* find_config_field(std::string_view key) {
  for (const auto& field : kFields)
    if (equal_ignoring_case(field.key, key)) return &field;
  return nullptr;
}

ConfigFieldKind config_field_kind(const ConfigField& field) {
  struct Visitor {
    ConfigFieldKind operator()(std::string Config::*) const { return ConfigFieldKind::Text; }
    ConfigFieldKind operator()(bool Config::*) const { return ConfigFieldKind::Logic; }
    ConfigFieldKind operator()(std::optional<bool> Config::*) const {
      return ConfigFieldKind::OptionalLogic;
    }
    ConfigFieldKind operator()(std::optional<std::string> Config::*) const {
      return ConfigFieldKind::OptionalText;
    }
    ConfigFieldKind operator()(int Config::*) const { return ConfigFieldKind::Integer; }
    // Counting a database name as Text means an empty one typed in a text field would be written
    // as "" and not as none.
    ConfigFieldKind operator()(DatabaseName Config::*) const { return ConfigFieldKind::Text; }
  };
  return std::visit(Visitor{}, field.target);
}

Value config_value(const Config& config, const ConfigField& field) {
  struct Visitor {
    const Config& config;
    Value operator()(std::string Config::*m) const { return Value::string(config.*m); }
    Value operator()(bool Config::*m) const { return Value::logic(config.*m); }
    Value operator()(std::optional<bool> Config::*m) const {
      // The optional is tested before it is read, which keeps unset (none) apart from a stored
      // false (a logic).
      return (config.*m) ? Value::logic(*(config.*m)) : Value::none();
    }
    Value operator()(std::optional<std::string> Config::*m) const {
      return (config.*m) ? Value::string(*(config.*m)) : Value::none();
    }
    Value operator()(int Config::*m) const { return Value::integer(config.*m); }
    Value operator()(DatabaseName Config::*m) const {
      // Gives the spelling and not the kind, so "sqlite" stays "sqlite" and a name of Unknown kind
      // is still passed on as it stands.
      return Value::string((config.*m).spelling());
    }
  };
  return std::visit(Visitor{config}, field.target);
}

}  // namespace lorvane
