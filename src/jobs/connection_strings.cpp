/*
 * Builds ODBC connection strings by checking the settings first and joining them only when each
 * check has passed. A refusal comes back as an error value whose message is ready for the console,
 * so callers test the result instead of catching. Values that cannot be quoted are rejected if
 * they hold connection syntax; the PostgreSQL password is brace-quoted instead.
 */
#include "jobs/connection_strings.h"

#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace lorvane {

namespace {

bool is_empty(const std::optional<std::string>& value) {
  return !value || value->empty();
}

// A ";" would end the attribute early, and braces would open or close a quoted value.
bool holds_connection_syntax(std::string_view value) {
  return value.find_first_of(";{}") != std::string_view::npos;
}

ConnectionStringResult refused(std::string message) {
  return make_error(std::move(message));
}

// The name of the first setting whose value the connection string cannot carry, or empty.
std::string first_unsafe_setting(
    std::initializer_list<std::pair<std::string_view, std::string_view>> settings) {
  // Reports the first offender in list order; the callers' keys are non-empty, so an empty result
  // means that every value passed.
  for (const auto& [key, value] : settings) {
    if (holds_connection_syntax(value)) return std::string(key);
  }
  return {};
}

// Names the setting but leaves its value out of the message.
std::string unsafe_message(const std::string& key) {
  return "[ERROR] The setting " + key +
         " holds \";\", \"{\" or \"}\", which a connection string cannot carry";
}

// Doubles every "}" so that the value can stand between braces.
std::string brace_quoted(std::string_view value) {
  // For example a}b becomes {a}}b}; a ";" or "{" needs no change between the braces.
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

}  // namespace

ConnectionStringResult sqlite_connection_string(const Config& config, DatabaseRole role) {
  if (is_empty(config.sqlite_driver_name) || is_empty(config.sqlite_db_path)) {
    return refused("[ERROR] SQLite credentials are empty");
  }
  const std::string& driver = *config.sqlite_driver_name;
  const std::string& path = *config.sqlite_db_path;
  // With an error code, exists returns false instead of throwing when the path cannot be checked,
  // so that case is refused as a missing path too.
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    return refused((role == DatabaseRole::Source ? "[ERROR] Source SQLite path do not exists: "
                                                 : "[ERROR] Target SQLite path do not exists: ") +
                   path);
  }
  if (auto key = first_unsafe_setting({{"sqlite-driver-name", driver}, {"sqlite-db-path", path}});
      !key.empty()) {
    return refused(unsafe_message(key));
  }
  return "driver={" + driver + "};database=" + path + ";";
}

ConnectionStringResult postgresql_connection_string(const Config& config) {
  // The password must be filled in as well, though the syntax check below leaves it out because
  // brace_quoted handles its special characters.
  for (const std::string* value : {&config.db_driver, &config.db_server, &config.db_port,
                                   &config.db_name, &config.db_user, &config.db_pass}) {
    if (value->empty()) return refused("[ERROR] PostgreSQL credentials are empty");
  }
  if (auto key = first_unsafe_setting({{"db-driver", config.db_driver},
                                       {"db-server", config.db_server},
                                       {"db-port", config.db_port},
                                       {"db-name", config.db_name},
                                       {"db-user", config.db_user}});
      !key.empty()) {
    return refused(unsafe_message(key));
  }
  return "driver={" + config.db_driver + "};server=" + config.db_server +
         ";port=" + config.db_port + ";database=" + config.db_name + ";uid=" + config.db_user +
         ";pwd=" + brace_quoted(config.db_pass);
}

}  // namespace lorvane
