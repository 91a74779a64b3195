/*
 * Holds the starting texts of the two project files as string literals and hands out views of
 * them, with nothing computed or filled in at run time.
 */
#include "store/project_templates.h"

namespace lorvane {

std::string_view config_template() {
  // Static storage keeps the returned view valid for the whole run; a caller that wants to change
  // the text has to copy it first.
  static constexpr std::string_view text =
      "\n"
      "; allowed combinations: true false \"...\" none\n"
      "\n"
      "root-xml-folder: \"\"\n"
      "xml-filling-stat: false ; table: filling_percent_stat should exists\n"
      "ignore-namespaces: true\n"
      "ignore-tag-attributes: true\n"
      "use-same-morphology-for-same-file-name-pattern: true\n"
      "skip-schema-version-tag: true\n"
      "use-same-morphology-for-all-files-in-folder: false\n"
      "delete-data-before-insert: false\n"
      "connect-to-db-at-project-opening: false\n"
      "source-database: \"SQLite\" ; available values: PostgreSQL/SQLite\n"
      "target-database: \"SQLite\" ; available values: PostgreSQL/SQLite/NoSQL\n"
      "\n"
      "bot-chatID: \"\"\n"
      "bot-token: \"\"\n"
      "telegram-notifications: none\n"
      "\n"
      "db-driver: \"\"\n"
      "db-server: \"127.0.0.1\"\n"
      "db-port: \"5432\"\n"
      "db-name: \"\"\n"
      "db-user: \"postgres\"\n"
      "db-pass: \"\"\n"
      "\n"
      "sqlite-driver-name: none\n"
      "sqlite-db-path: none\n"
      "\n"
      "nosql-url: \"\"\n"
      "append-subsection-name-to-nosql-url: true\n"
      "nosql-login: \"root\"\n"
      "nosql-pass: \"\"\n"
      "\n";
  return text;
}

std::string_view job_template() {
  // The adjacent literals are joined into one text, so each line has to carry its own "\n".
  // Without the one after "; default job number", the xml-table-name key would run on into that
  // comment and be lost as a setting.
  static constexpr std::string_view text =
      "\n"
      "job-number: 1 ; default job number\n"
      "xml-table-name: \"xml_files\"\n"
      "limit: 1000\n"
      "order_by: {id ASC}\n"
      "\n"
      "; without quotation marks any case\n"
      "; id and xml_path required! Other columns are optional\n"
      "select-fields: [\n"
      " id xml_path\n"
      "]\n"
      "\n"
      "where-condition: [\n"
      "[\n"
      " \n"
      "]\n"
      "\n"
      "]\n"
      " \n";
  return text;
}

}  // namespace lorvane
