/*
 * Checks how worker settings are read from text and how the batch query changes with the kind of
 * claim, without a database or a started process. Command-line arguments give a worker count, a
 * slot text gives one worker's place among them, and the claim kind decides whether the query
 * locks its rows.
 */
#include "jobs/queue_workers.h"

#include <gtest/gtest.h>

#include "jobs/row_claim.h"

namespace lorvane {
namespace {

TEST(WorkersOption, ReadsTheLastWorkersArgument) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> count;  // nothing: no option
    bool problem;
  };
  const Case cases[] = {
      {{"-proj=q", "-noui", "-start"}, std::nullopt, false},
      {{"-proj=q", "-workers=4"}, 4, false},
      {{"-proj=q", "-WORKERS=8"}, 8, false},
      {{"-proj=q", "-workers=2", "-workers=3"}, 3, false},
      {{"-proj=q", "-workers=0"}, 1, true},
      {{"-proj=q", "-workers=65"}, 1, true},
      {{"-proj=q", "-workers=four"}, 1, true},
      {{"-proj=q", "-workers="}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto option = workers_option(c.args);
    // A fatal check, because both optionals are dereferenced below.
    ASSERT_EQ(option.has_value(), c.count.has_value());
    if (!option) continue;
    EXPECT_EQ(option->count, *c.count);
    EXPECT_EQ(!option->problem.empty(), c.problem);
  }
  EXPECT_EQ(worker_arguments({"-proj=q", "-noui", "-workers=4", "-start"}),
            (std::vector<std::string>{"-proj=q", "-noui", "-start"}));
}

TEST(WorkerSlot, ReadsIndexOfCount) {
  ASSERT_TRUE(parse_worker_slot("2/8").has_value());
  EXPECT_EQ(parse_worker_slot("2/8")->index, 2);
  EXPECT_EQ(parse_worker_slot("2/8")->count, 8);
  // Slots count from 1, so 0/8 and 9/8 fall outside; trailing text and a count of 65 are refused
  // too.
  for (const char* bad : {"", "3", "0/8", "9/8", "a/8", "2/8x", "1/65"}) {
    EXPECT_FALSE(parse_worker_slot(bad).has_value()) << bad;
  }
}

TEST(ClaimingBatchQuery, OnlyARowLockClaimSkipsLockedRows) {
  const std::string batch =
      "SELECT \"id\", \"xml_path\" FROM xml_files WHERE parsing_status IS NULL  ORDER BY \"id\" "
      "ASC LIMIT 1000;";
  // The locking clause has to go before the closing semicolon. SKIP LOCKED lets a worker pass over
  // rows another one holds.
  EXPECT_EQ(claiming_batch_query(ClaimKind::RowLock, batch),
            "SELECT \"id\", \"xml_path\" FROM xml_files WHERE parsing_status IS NULL  ORDER BY "
            "\"id\" ASC LIMIT 1000 FOR UPDATE SKIP LOCKED;");
  EXPECT_EQ(claiming_batch_query(ClaimKind::AdvisoryLock, batch), batch);
  EXPECT_EQ(claiming_batch_query(ClaimKind::None, batch), batch);
}

}  // namespace
}  // namespace lorvane
