/*
 * Fits the ODBC library's ports to the connection and statement interfaces the jobs use. The
 * connector opens a connection port, that port opens a statement port for each requested
 * statement, and each wrapper closes its port when it is destroyed. Errors while working pass
 * through to the caller; those while closing are dropped.
 */
#include "jobs/odbc_sql_port.h"

#include <utility>

#include "odbc/port.h"

namespace lorvane {

namespace {

// Closing on the way out is best effort: the statement or connection goes away either way.
void close_quietly(odbc::Port& port) {
  // This runs inside destructors, where an escaping exception would terminate the program.
  try {
    if (port.is_open()) port.close();
  } catch (const std::exception&) {
  }
}

class OdbcStatement : public SqlStatement {
 public:
  explicit OdbcStatement(std::shared_ptr<odbc::Port> port) : port_(std::move(port)) {}
  ~OdbcStatement() override { close_quietly(*port_); }
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  void run(const std::string& sql, const std::vector<Value>& rows) override {
    // The port prepares again unless it gets the very string value it prepared last.
    if (!last_sql_.is_string() || last_sql_.as_string() != sql) last_sql_ = Value::string(sql);
    port_->insert_sql(last_sql_, rows);
  }

  std::vector<Value> copy() override {
    Value rows = port_->copy();
    // A result that is not a block becomes an empty list, so callers can treat it as no rows.
    return rows.is_block() ? rows.as_block().values() : std::vector<Value>{};
  }

  void set_timeout(int seconds) override { port_->set("timeout", Value::integer(seconds)); }

 private:
  std::shared_ptr<odbc::Port> port_;
  // Kept between runs so that an equal text arrives as the same value, even when the caller built
  // a new string for it.
  Value last_sql_;
};

class OdbcConnection : public SqlConnection {
 public:
  explicit OdbcConnection(std::shared_ptr<odbc::Port> port) : port_(std::move(port)) {}
  ~OdbcConnection() override { close_quietly(*port_); }
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  std::shared_ptr<SqlStatement> open_statement() override {
    return std::make_shared<OdbcStatement>(port_->open());
  }
  void set_autocommit(bool on) override { port_->set_autocommit(on); }
  void end_transaction(bool commit) override {
    if (commit) {
      port_->commit();
    } else {
      port_->rollback();
    }
  }

 private:
  std::shared_ptr<odbc::Port> port_;
};

}  // namespace

SqlConnector odbc_connector() {
  // The returned function shares ownership of the port kind, which keeps it alive for later
  // connections.
  auto kind = std::make_shared<odbc::PortKind>();
  return [kind](const std::string& connection_string) -> std::shared_ptr<SqlConnection> {
    auto port = kind->make_port(odbc::PortSpec::from_target(connection_string));
    // Opening comes before wrapping, so a refused connection raises here and the caller gets no
    // half-made object.
    port->open();
    return std::make_shared<OdbcConnection>(std::move(port));
  };
}

}  // namespace lorvane
