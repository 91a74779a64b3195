#include "jobs/db_connect.h"

#include <optional>

#include "jobs/connection_strings.h"
#include "jobs/database_links.h"
#include "jobs/port_target_statement.h"

namespace lorvane {

namespace {

constexpr int kSourceStatementTimeoutSeconds = 2 * 60 * 60;

// The connection string built, or nothing after printing why none could be.
std::optional<std::string> built_or_printed(Session& session, const ConnectionStringResult& built) {
  if (built.ok()) return built.value();
  session.console.line(built.error().message());
  return std::nullopt;
}

// The connection string of one role, or nothing after printing why.
std::optional<std::string> connection_string_for(Session& session, DatabaseRole role) {
  const Config& config = session.config;
  const DatabaseName& name =
      role == DatabaseRole::Source ? config.source_database : config.target_database;
  switch (name.kind()) {
    case DatabaseKind::SQLite:
      return built_or_printed(session, sqlite_connection_string(config, role));
    case DatabaseKind::PostgreSQL:
      return built_or_printed(session, postgresql_connection_string(config));
    case DatabaseKind::NoSQL:
      if (role == DatabaseRole::Target) {
        session.console.line(
            "Target is NoSQL. No connection installation is required. Working via http");
        return std::nullopt;
      }
      [[fallthrough]];
    case DatabaseKind::Unknown:
      session.console.line("Unkonow DB:", name.spelling());
      return std::nullopt;
  }
  return std::nullopt;
}

struct Opened {
  std::shared_ptr<SqlConnection> connection;
  std::shared_ptr<SqlStatement> statement;
  MaybeError error;
};

// Both drivers run a parameter array row by row (SQLite's prepares each row anew, PostgreSQL's
// sends each row as a statement of its own), so INSERTs carry their rows in one VALUES list, up
// to SQLite's default limit of host parameters (PostgreSQL takes twice as many). SQLite applies
// such rows one after another, as an array; PostgreSQL refuses an upsert that meets one key
// twice, which the SQL step handles. PostgreSQL's driver keeps a prepared text on the server
// while its statement lives, so each text met again keeps a statement of its own.
TargetTuning target_tuning(DatabaseKind kind) {
  constexpr std::size_t kParametersPerStatement = 32766;
  constexpr std::size_t kPostgresStatementsKept = 16;
  if (kind == DatabaseKind::SQLite) return TargetTuning{kParametersPerStatement, 0, false};
  return TargetTuning{kParametersPerStatement, kPostgresStatementsKept, true};
}

Opened open_connection(const SqlConnector& connect, const std::string& connection_string) {
  Opened opened;
  try {
    opened.connection = connect(connection_string);
    opened.statement = opened.connection->open_statement();
  } catch (const Error& e) {
    opened = Opened{nullptr, nullptr, e.value()};
  } catch (const std::exception& e) {
    opened = Opened{nullptr, nullptr, make_error(e.what())};
  }
  return opened;
}

}  // namespace

void dbconnect(Session& session, const SqlConnector& connect) {
  if (!session.project_state.project_name) {
    session.console.line("Can't connect to database. Project should be open!");
    return;
  }
  ParserState& state = session.parser_state;
  const Config& config = session.config;

  auto source_string = connection_string_for(session, DatabaseRole::Source);
  if (!source_string) return;

  auto links = std::make_shared<DatabaseLinks>();
  links->source_db_odbc_connection_string = *source_string;
  Opened source = open_connection(connect, *source_string);
  if (source.error) {
    session.console.line("[ERROR] Source Database connection:", config.source_database.spelling());
    state.is_source_db_connected = false;
    links->sourcedb_connection_error = source.error;
    session.databases = links;
    session.data_insert_statement = nullptr;
    session.console.line(diagnostics_text(*source.error));
    return;
  }
  try {
    source.statement->set_timeout(kSourceStatementTimeoutSeconds);
  } catch (const Error& e) {
    session.console.line("[WARNING] Can't set the source query timeout:", e.value().message());
  }
  links->sourcedb_connection = source.connection;
  links->xml_files_statement = source.statement;
  session.databases = links;
  session.data_insert_statement = nullptr;
  state.is_source_db_connected = true;
  session.console.line("[SUCCESS] Source Database connected:", config.source_database.spelling());

  if (config.target_database.is(DatabaseKind::NoSQL)) {
    connection_string_for(session, DatabaseRole::Target);  // prints the NoSQL line
    return;
  }
  auto target_string = connection_string_for(session, DatabaseRole::Target);
  if (!target_string) return;
  links->target_db_odbc_connection_string = *target_string;
  Opened target = open_connection(connect, *target_string);
  if (target.error) {
    session.console.line("[ERROR] Target Database connection:", config.target_database.spelling());
    state.is_target_db_connected = false;
    links->targetdb_connection_error = target.error;
    session.console.line(diagnostics_text(*target.error));
    return;
  }
  links->targetdb_connection = target.connection;
  links->data_insert_statement = target.statement;
  session.data_insert_statement = std::make_shared<PortTargetStatement>(
      target.connection, target.statement, target_tuning(config.target_database.kind()));
  session.console.line("[SUCCESS] Target Database connected:", config.target_database.spelling());
  state.is_target_db_connected = true;
}

std::string db_connection_status_text(const Session& session) {
  const Config& config = session.config;
  const ParserState& state = session.parser_state;
  std::string text = "source " + config.source_database.spelling() + ": " +
                     (state.is_source_db_connected ? "true" : "false") + "\ntarget " +
                     config.target_database.spelling();
  if (!config.target_database.is(DatabaseKind::NoSQL)) {
    text += std::string(": ") + (state.is_target_db_connected ? "true" : "false");
  }
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, 4, "true") == 0) {
      shown += "\u2705";
      at += 4;
    } else if (text.compare(at, 5, "false") == 0) {
      shown += "\u274C";
      at += 5;
    } else {
      shown += text[at++];
    }
  }
  return shown;
}

void show_in_ui_db_connection_status(Session& session) {
  if (session.ui != nullptr)
    session.ui->show_db_connection_status(db_connection_status_text(session));
}

}  // namespace lorvane
