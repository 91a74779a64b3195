// How a run claims queue rows so that several runs on one queue never deliver a row twice, with
// the database as the only coordinator:
//   - queue and targets in one PostgreSQL database: the row is locked (FOR UPDATE SKIP LOCKED)
//     inside the document's own transaction on the target connection, after checking that it
//     still waits; the lock ends with the commit that marks it, or with a dead connection;
//   - a PostgreSQL queue with any other target: a session advisory lock on the source
//     connection per row (on the table's oid and the id), the row's status checked again once
//     held, released after the row is marked; it frees itself when the worker's connection
//     closes;
//   - a SQLite queue: one run at a time, held by an OS lock on a file beside the queue file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"
#include "core/session.h"
#include "store/value.h"

namespace lorvane {

enum class ClaimKind { None, RowLock, AdvisoryLock };

// The claim a run over the session's connections uses.
ClaimKind claim_kind(const Session& session);

// The batch query as run: with a row lock claim it skips rows other runs hold.
std::string claiming_batch_query(ClaimKind kind, const std::string& batch_query);

// The claim of one queue row for one document. Raises lorvane::Error when the database refuses
// a claim query.
class RowClaim {
 public:
  RowClaim(Session& session, ClaimKind kind, const Value& id);
  ~RowClaim();
  RowClaim(const RowClaim&) = delete;
  RowClaim& operator=(const RowClaim&) = delete;

  // False when another run holds the row or it is no longer waiting: skip it.
  bool held() const { return held_; }
  // Another run holds the row (as far as the claim can tell): it may come back in the next
  // batch, unlike a row found no longer waiting.
  bool held_by_another() const { return held_by_another_; }
  // The claim began the document's target transaction (a row lock).
  bool began_target_transaction() const { return began_transaction_; }

 private:
  void take();
  void release();

  Session& session_;
  ClaimKind kind_;
  Value id_;
  bool held_ = false;
  bool held_by_another_ = false;
  bool began_transaction_ = false;
  bool advisory_locked_ = false;
};

// The lock of one run on a SQLite queue file: taken for the whole run, refused while another
// run (of any process on this machine) holds it.
class QueueFileLock {
 public:
  ~QueueFileLock();
  QueueFileLock(const QueueFileLock&) = delete;
  QueueFileLock& operator=(const QueueFileLock&) = delete;
  QueueFileLock(QueueFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  QueueFileLock& operator=(QueueFileLock&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  // The lock on `queue_file`, or the line that says why the run cannot have it.
  struct Taken;
  static Taken take(const std::string& queue_file);

 private:
  explicit QueueFileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct QueueFileLock::Taken {
  std::optional<QueueFileLock> lock;
  std::string refusal;  // the line to print when `lock` is empty
};

}  // namespace lorvane
