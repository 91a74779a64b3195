// The configuration record: "config.txt" evaluated into typed fields. Fields keep the file's
// keys (hyphens become underscores). A key absent from the file keeps the default of a new
// project.
#pragma once

#include <optional>
#include <string>

namespace lorvane {

// Which database a configuration names.
enum class DatabaseKind { PostgreSQL, SQLite, NoSQL, Unknown };

// A database named in "config.txt": its kind, read once from the name (without regard to letter
// case, so "sqlite" selects SQLite), and the name as the file spells it, which messages and the
// settings pages show and the settings writer writes back.
class DatabaseName {
 public:
  explicit DatabaseName(std::string name);
  DatabaseKind kind() const { return kind_; }
  const std::string& spelling() const { return spelling_; }
  bool is(DatabaseKind kind) const { return kind_ == kind; }
  bool operator==(const DatabaseName&) const = default;

 private:
  DatabaseKind kind_;
  std::string spelling_;
};

// The scanner's settings, as the configuration gives them.
struct ScanOptions {
  bool ignore_namespaces = true;
  bool ignore_tag_attributes = true;
  bool skip_schema_version_tag = true;
};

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
  DatabaseName source_database{"SQLite"};
  DatabaseName target_database{"SQLite"};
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

ScanOptions scan_options(const Config& config);

}  // namespace lorvane
