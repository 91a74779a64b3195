/*
 * Keeps two runs from taking the same queue row. claim_kind chooses the locking from the databases
 * in use, claiming_batch_query adapts the batch query to it, and a RowClaim then locks one row on
 * construction and releases it on destruction. Whichever lock is used, the row's status is read
 * again under it, because another run may have finished the row since the batch was read.
 * QueueFileLock instead admits one run to a whole SQLite queue through a lock file.
 */
#include "jobs/row_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "jobs/database_links.h"
#include "jobs/job_queries.h"
#include "output/sql_text.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// The advisory lock's two keys: the queue table's oid and a hash of the id's text (any id type;
// two ids with one hash only make one run skip a row another run holds or finished).
std::string advisory_keys(const Session& session) {
  // PostgreSQL's two-key advisory locks take 32-bit integers, hence the cast of the oid and the
  // hash of the id. The single ? is bound to the id by run_rows.
  return "CAST(CAST(CAST(" + sql_quoted_text(queue_table_name(session)) +
         " AS regclass) AS oid) AS integer), hashtext(CAST(? AS text))";
}

bool is_true(const Value& v) {
  if (v.is_logic()) return v.as_logic();
  if (v.is_integer()) return v.as_integer() != 0;
  if (v.is_string()) {
    const std::string& s = v.as_string();
    return s == "1" || s == "t" || s == "true";
  }
  return false;
}

bool first_value_true(const std::vector<Value>& rows) {
  return !rows.empty() && rows.front().is_block() && !rows.front().as_block().empty() &&
         is_true(rows.front().as_block().values().front());
}

std::vector<Value> run_rows(SqlStatement& statement, const std::string& sql, const Value& id) {
  statement.run(sql, {Value::block({id})});
  return statement.copy();
}

}  // namespace

// A row lock lasts only as long as its transaction, so it is chosen only when the delivery writes
// to the same database and can share that transaction. Other PostgreSQL queues use a session lock
// on the source connection.
ClaimKind claim_kind(const Session& session) {
  const DatabaseLinks* links = session.databases.get();
  if (links == nullptr) return ClaimKind::None;
  if (!session.config.source_database.is(DatabaseKind::PostgreSQL)) {
    return ClaimKind::None;
  }
  const bool to_nosql = session.config.target_database.is(DatabaseKind::NoSQL);
  if (!to_nosql && links->same_database() && links->data_insert_statement != nullptr &&
      session.data_insert_statement != nullptr) {
    return ClaimKind::RowLock;
  }
  return ClaimKind::AdvisoryLock;
}

std::string claiming_batch_query(ClaimKind kind, const std::string& batch_query) {
  if (kind != ClaimKind::RowLock) return batch_query;
  std::string sql = batch_query;
  // The locking clause must come before the closing semicolon: "SELECT id FROM q; " becomes
  // "SELECT id FROM q FOR UPDATE SKIP LOCKED;".
  const auto end = sql.find_last_not_of(" ;");
  sql.erase(end == std::string::npos ? 0 : end + 1);
  return sql + " FOR UPDATE SKIP LOCKED;";
}

RowClaim::RowClaim(Session& session, ClaimKind kind, const Value& id)
    : session_(session), kind_(kind), id_(id) {
  try {
    take();
  } catch (...) {
    release();  // a destructor does not run for a claim that failed half-way
    throw;
  }
}

void RowClaim::take() {
  DatabaseLinks& links = *session_.databases;
  const std::string waiting =
      "SELECT id FROM " + queue_table_name(session_) + " WHERE id = ? AND parsing_status IS NULL";
  switch (kind_) {
    case ClaimKind::None:
      held_ = true;
      return;
    case ClaimKind::RowLock: {
      session_.data_insert_statement->begin();
      // Set before the query runs, so that a query that throws still has its transaction rolled
      // back by release().
      began_transaction_ = true;
      // No row means that another run has it locked or that it is no longer waiting; SKIP LOCKED
      // returns at once in both cases.
      held_ =
          !run_rows(*links.data_insert_statement, waiting + " FOR UPDATE SKIP LOCKED", id_).empty();
      return;
    }
    case ClaimKind::AdvisoryLock: {
      SqlStatement& source = *links.xml_files_statement;
      advisory_locked_ = first_value_true(
          run_rows(source, "SELECT pg_try_advisory_lock(" + advisory_keys(session_) + ")", id_));
      if (!advisory_locked_) {
        held_by_another_ = true;
        return;
      }
      // Checked only after the lock is taken, as its previous holder may have marked the row. If
      // so the claim isn't held, but the advisory lock stays until release().
      held_ = !run_rows(source, waiting, id_).empty();
      return;
    }
  }
}

RowClaim::~RowClaim() {
  release();
}

void RowClaim::release() {
  // The delivery has ended the transaction it took over; otherwise this rolls the claim back.
  if (began_transaction_) {
    // Clearing the flag first makes a second release() do nothing.
    began_transaction_ = false;
    try {
      session_.data_insert_statement->rollback();
    } catch (...) {
      // A lost connection takes the transaction and its lock with it.
    }
  }
  if (advisory_locked_) {
    advisory_locked_ = false;
    try {
      SqlStatement& source = *session_.databases->xml_files_statement;
      // A session lock can be released only by the session that took it, so this uses the same
      // statement and keys as take().
      run_rows(source, "SELECT pg_advisory_unlock(" + advisory_keys(session_) + ")", id_);
    } catch (...) {
      // Session locks end with their connection.
    }
  }
}

QueueFileLock::~QueueFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file releases the lock
}

QueueFileLock::Taken QueueFileLock::take(const std::string& queue_file) {
  const std::string path = queue_file + ".queue-lock";
  // A flock belongs to the open file, so a descriptor inherited by an executed program would keep
  // the queue locked; O_CLOEXEC prevents that.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return {std::nullopt,
            "[ERROR] Can't open the queue lock " + path + ": " + std::strerror(errno)};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return {std::nullopt,
              "[ERROR] Another run is processing the SQLite queue " + queue_file +
                  ": one run at a time takes rows from a SQLite queue, this run stops"};
    }
    return {std::nullopt, "[ERROR] Can't lock the queue " + path + ": " + std::strerror(error)};
  }
  // The returned object owns the descriptor, and the queue stays locked until it is closed.
  return {QueueFileLock(fd), {}};
}

}  // namespace lorvane
