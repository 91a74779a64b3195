/*
 * Turns a project's config file into the session's settings, or reports why it cannot.
 * load_job_config finds and reads the file, then evaluate_config walks its key/value pairs,
 * matches each key against one table of member pointers and stores the value through the pointer
 * it finds. The pointer's type decides which kinds of value are accepted. Values go into a local
 * Config first, so the session's settings are replaced only once the whole file has passed, and
 * the first problem ends the work with a message.
 */
#include "store/config_loader.h"

#include <array>
#include <variant>

#include "store/notation.h"
#include "store/project_paths.h"

namespace lorvane {

namespace {

// A field of Config and the kinds of value it takes.
using FieldTarget =
    std::variant<std::string Config::*, bool Config::*, std::optional<bool> Config::*,
                 std::optional<std::string> Config::*, int Config::*>;

struct ConfigField {
  std::string_view key;
  FieldTarget target;
};

// The size must equal the number of entries: a missing one would leave an element with an empty
// key and a null member pointer. The table is built once and lives until the program ends, so the
// pointers find_field returns stay valid.
const std::array<ConfigField, 28>& config_fields() {
  static const std::array<ConfigField, 28> fields{{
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
  return fields;
}

const ConfigField* find_field(std::string_view key) {
  for (const auto& field : config_fields())
    if (equal_ignoring_case(field.key, key)) return &field;
  return nullptr;
}

// The evaluated value: the words true, false and none stand for values; any other bare word has
// no value here.
std::optional<Value> evaluate(const Value& v) {
  // Only bare words are translated, in any letter case: True becomes a logic value, while the
  // quoted string "true" passes through as a string, which a bool field refuses. An empty result
  // means a word without a value; Value::none() is itself a value, which the optional fields
  // accept.
  if (v.is_word()) {
    const auto& word = v.spelling();
    if (equal_ignoring_case(word, "true")) return Value::logic(true);
    if (equal_ignoring_case(word, "false")) return Value::logic(false);
    if (equal_ignoring_case(word, "none")) return Value::none();
    return std::nullopt;
  }
  return v;
}

// Stores `v` into the field; returns what the field expects when the kind does not fit.
std::optional<std::string> store(Config& config, const FieldTarget& target, const Value& v) {
  // std::visit picks the overload by the member's type, so a new alternative in FieldTarget needs
  // an overload here too. Each one tests the kind before it writes, so a refused value leaves the
  // member as it was.
  struct Visitor {
    Config& config;
    const Value& v;
    std::optional<std::string> operator()(std::string Config::*m) const {
      if (!v.is_string()) return "a string";
      config.*m = v.as_string();
      return std::nullopt;
    }
    std::optional<std::string> operator()(bool Config::*m) const {
      if (!v.is_logic()) return "true or false";
      config.*m = v.as_logic();
      return std::nullopt;
    }
    std::optional<std::string> operator()(std::optional<bool> Config::*m) const {
      // Writing none clears the setting, which is not the same as leaving the key out: a missing
      // key keeps the default that Config gives it.
      if (v.is_none()) {
        config.*m = std::nullopt;
      } else if (v.is_logic()) {
        config.*m = v.as_logic();
      } else {
        return "true, false or none";
      }
      return std::nullopt;
    }
    std::optional<std::string> operator()(std::optional<std::string> Config::*m) const {
      if (v.is_none()) {
        config.*m = std::nullopt;
      } else if (v.is_string()) {
        config.*m = v.as_string();
      } else {
        return "a string or none";
      }
      return std::nullopt;
    }
    std::optional<std::string> operator()(int Config::*m) const {
      if (!v.is_integer() || v.as_integer() <= 0) return "a positive integer";
      config.*m = v.as_integer();
      return std::nullopt;
    }
  };
  return std::visit(Visitor{config, v}, target);
}

std::string describe(const Value& v) {
  if (v.is_word()) return "the word " + v.spelling();
  return std::string(kind_name(v.kind())) + " " + write(v);
}

}  // namespace

EvaluatedConfig evaluate_config(const Value& block, const std::filesystem::path& file) {
  const std::string where = "[ERROR] project config file " + file.string() + ": ";
  if (!block.is_block()) return {std::nullopt, where + "expected key/value pairs"};
  Config config;
  const auto& values = block.as_block().values;
  // Keys stand at even positions. With three values, the pass at i = 2 finds nothing at index 3
  // and ends with an error. A key given twice is stored twice, so the later value wins, but both
  // must fit the field.
  for (std::size_t i = 0; i < values.size(); i += 2) {
    const Value& key = values[i];
    if (!key.is_set_word())
      return {std::nullopt, where + "expected a key such as db-name: but found " + describe(key) +
                                "; the configuration was not changed"};
    if (i + 1 >= values.size())
      return {std::nullopt, where + "the key " + key.spelling() +
                                " has no value; the configuration was not changed"};
    const ConfigField* field = find_field(key.spelling());
    if (!field) continue;  // not a setting of this program
    auto evaluated = evaluate(values[i + 1]);
    std::optional<std::string> expected;
    if (!evaluated) {
      expected = "true, false, none, a string or a number";
    } else {
      expected = store(config, field->target, *evaluated);
    }
    if (expected)
      return {std::nullopt, where + std::string(field->key) + " must be " + *expected + ", not " +
                                describe(values[i + 1]) + "; the configuration was not changed"};
  }
  // A database the connection step cannot reach is refused at once, in that step's words,
  // rather than found when a run starts.
  const DatabaseKind source = database_kind(config.source_database);
  // The source is limited to two kinds, while the target may be any kind that database_kind
  // recognises. Both tests wait until the loop is done because keys may come in any order, and
  // they cover the defaults too when the file names no database.
  if (source != DatabaseKind::SQLite && source != DatabaseKind::PostgreSQL)
    return {std::nullopt, "Unkonow DB: " + config.source_database};
  if (database_kind(config.target_database) == DatabaseKind::Unknown)
    return {std::nullopt, "Unkonow DB: " + config.target_database};
  return {config, {}};
}

bool load_job_config(Session& session) {
  if (!session.project_state.project_name) return false;
  auto file = project_paths(session.folders, *session.project_state.project_name).config();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    session.console.line("[ERROR] project config file do not exists:", file.string());
    return false;
  }
  ReadResult read = read_file_as_block(file);
  if (!read.ok()) {
    session.console.line("[ERROR] " + read.error->text());
    return false;
  }
  EvaluatedConfig evaluated = evaluate_config(read.value, file);
  if (!evaluated.config) {
    session.console.line(evaluated.error);
    return false;
  }
  // The whole Config is replaced, so a setting dropped from the file returns to its default
  // instead of keeping the value of an earlier load.
  session.config = std::move(*evaluated.config);
  return true;
}

}  // namespace lorvane
