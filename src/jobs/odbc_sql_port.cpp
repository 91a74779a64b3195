#include "jobs/odbc_sql_port.h"

namespace lorvane {

SqlConnector odbc_connector() {
  return [](const std::string&) -> std::shared_ptr<SqlConnection> {
    raise("the ODBC port is not available yet");
  };
}

}  // namespace lorvane
