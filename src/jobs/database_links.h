// The connections and statements of the database jobs, kept in the Session from dbconnect until
// they are replaced by the next dbconnect (replacing them closes the old ones).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "jobs/sql_port.h"

namespace lorvane {

struct DatabaseLinks {
  std::string source_db_odbc_connection_string;
  std::string target_db_odbc_connection_string;
  std::shared_ptr<SqlConnection> sourcedb_connection;
  std::shared_ptr<SqlConnection> targetdb_connection;
  MaybeError sourcedb_connection_error;  // the refused attempt, if any
  MaybeError targetdb_connection_error;
  // Every source query and status update runs on it.
  std::shared_ptr<SqlStatement> xml_files_statement;
  std::shared_ptr<SqlStatement> data_insert_statement;

  // Source and target are one database reached over two connections (same connection string):
  // a document's status update then joins the target transaction, so marking a row and writing
  // its data succeed or fail together.
  bool same_database() const {
    return targetdb_connection != nullptr &&
           source_db_odbc_connection_string == target_db_odbc_connection_string;
  }
};

}  // namespace lorvane
