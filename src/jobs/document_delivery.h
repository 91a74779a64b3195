// Delivery of one parsed document taken from the source queue, and the marking of its row.
//
// A document is written whole or not at all: its DELETE, INSERT or UPDATE statements run in one
// transaction on the target connection, and the row is marked only after the delivery
// succeeded. When source and target are one database the status update joins that transaction
// (exactly once). Otherwise the status update runs in a transaction of the source connection
// that commits after the target's commit: a crash or a lost connection between the two commits
// leaves the row waiting with its document already delivered, so the next run delivers it
// again (at least once; idempotent where the target tables have uniqueness rules). A row
// marked done always has its data.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/session.h"
#include "jobs/sql_port.h"
#include "store/value.h"

namespace lorvane {

// How long the marks of a run over two databases with a SQLite queue may share one source
// transaction (see PendingMarks).
inline constexpr std::chrono::milliseconds kSharedMarksInterval{250};

// The steps the loop runs for a document; the defaults call the parser, the SQL output, the
// document-store delivery and the filling statistics. Tests may replace one.
struct DocumentSteps {
  std::function<MaybeError(Session&)> parse;
  std::function<MaybeError(Session&)> deliver_to_database;
  std::function<MaybeError(Session&)> deliver_to_nosql;
  std::function<int(const Value& data)> filling_percent;
  // Zero commits each mark on its own.
  std::chrono::milliseconds shared_marks_interval = kSharedMarksInterval;
};
DocumentSteps default_document_steps();

// The local date and time as "%Y-%m-%d %H:%M".
std::string processing_time_stamp();

// True when the active sub-configuration's forced_processing condition is set (not none and
// not false).
bool is_forced_processing(const Session& session);

// The status update of one row, its id bound as the one parameter.
std::string status_update_sql(const Session& session, const std::string& time_stamp,
                              std::optional<int> filling_percent);

// The line that stops a run when the connection to the source or target database was lost
// during a status update or a commit.
std::string connection_lost_line(std::string_view role, const Value& id);

// The target tables of the project's templates that have no uniqueness rule (section by
// section, each name once).
std::vector<std::string> tables_without_uniqueness_rule(const Session& session);
// With the queue and the target in two databases, one warning line naming those tables: a
// document delivered again after a crash would add its rows to them twice. Nothing otherwise.
void warn_of_redelivery(Session& session);

// The marks of a run whose queue is a SQLite file and whose targets are another database. Each
// commit of the queue file costs its own syncs, which would cost a small document more than its
// delivery, so the marks of the documents delivered within a short interval share one source
// transaction. A mark still runs only after its document was written and commits only after
// the document's target commit; a crash, kill or lost connection before their shared commit
// delivers those documents again (at least once, as every run over two databases).
class PendingMarks {
 public:
  explicit PendingMarks(std::chrono::milliseconds interval = kSharedMarksInterval)
      : interval_(interval) {}
  // Commits what is still open (the documents of those marks are in the target already).
  ~PendingMarks();
  PendingMarks(const PendingMarks&) = delete;
  PendingMarks& operator=(const PendingMarks&) = delete;

  // Whether the session's run shares its mark commits.
  static bool applies(const Session& session);

  // Opens the shared source transaction unless it is open; raises lorvane::Error when the
  // connection refuses.
  void begin(const std::shared_ptr<SqlConnection>& connection);
  // The mark of row `id` (its status update `sql`) ran in the open transaction and its
  // document's target transaction committed.
  void add(std::string sql, const Value& id);
  // The mark that ran last has no document (its target commit failed): the transaction rolls
  // back and the marks added before it run again and commit. Where that fails too, their rows
  // wait and are delivered again.
  void undo_last_mark(SqlStatement& statement);
  // The interval since the first open mark has passed.
  bool due() const;
  // Commits the open marks. Nothing when none are open or the commit succeeded; otherwise the
  // error, after a line per row that is delivered again (the run flag is cleared).
  MaybeError commit(Session& session);

 private:
  struct Mark {
    std::string sql;
    Value id;
  };
  std::chrono::milliseconds interval_;
  std::shared_ptr<SqlConnection> connection_;
  std::vector<Mark> marks_;
  std::chrono::steady_clock::time_point since_;
  bool open_ = false;
};

// try-to-insert-data-to-db: delivers `data` and marks row `id`. Nothing when both succeeded;
// otherwise the error (already printed and raised as an alert), and the run flag is cleared.
// `transaction_begun`: the row claim already began the target transaction; this takes it over.
// `pending`: the run's shared marks; where they apply (PendingMarks::applies) the mark joins
// them instead of committing on its own.
MaybeError try_to_insert_data_to_db(Session& session, const Value& id, const DocumentSteps& steps,
                                    bool transaction_begun = false,
                                    PendingMarks* pending = nullptr);

}  // namespace lorvane
