// The configuration record: "config.txt" evaluated into typed fields. Fields keep the file's
// keys (hyphens become underscores). A key absent from the file keeps the default of a new
// project.
#pragma once

#include <optional>
#include <string>

namespace lorvane {

struct Config {
  std::string root_xml_folder;
  bool xml_filling_stat = false;
  bool ignore_namespaces = true;
  bool ignore_tag_attributes = true;
  bool use_same_morphology_for_same_file_name_pattern = true;
  bool skip_schema_version_tag = true;
  bool use_same_morphology_for_all_files_in_folder = false;
  bool delete_data_before_insert = false;
  bool connect_to_db_at_project_opening = false;
  std::string source_database = "SQLite";
  std::string target_database = "SQLite";
  std::string bot_chat_id;  // key "bot-chatID"
  std::string bot_token;
  std::optional<bool> telegram_notifications;  // none in a new project
  std::string db_driver;
  std::string db_server = "127.0.0.1";
  std::string db_port = "5432";
  std::string db_name;
  std::string db_user = "postgres";
  std::string db_pass;
  std::optional<std::string> sqlite_driver_name;
  std::optional<std::string> sqlite_db_path;
  std::string nosql_url;
  bool append_subsection_name_to_nosql_url = true;
  std::string nosql_login = "root";
  std::string nosql_pass;

  // Settings the configuration template does not name; optional keys of "config.txt".
  int http_timeout_seconds = 30;                              // key "http-timeout"
  std::string telegram_api_url = "https://api.telegram.org";  // key "telegram-api-url"
};

// Which database a configuration names; names compare without regard to letter case.
enum class DatabaseKind { PostgreSQL, SQLite, NoSQL, Unknown };
DatabaseKind database_kind(const std::string& name);

}  // namespace lorvane
