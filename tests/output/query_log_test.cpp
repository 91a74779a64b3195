// The query logs are replaced through a temporary file of the writing process, and a failed
// replacement says why.
#include "output/query_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

struct LogFolder {
  LogFolder() {
    session.folders.app_data_folder = dir.path();
    session.folders.log_folder = dir.path() / "logs";
  }
  fs::path file() const { return session.folders.queries_folder() / kLastInsertQueryFile; }
  testing::TempDir dir;
  CapturedConsole out;
  Session session{out.console};
};

TEST(QueryLog, ReplacesTheLogWholeAndLeavesNoTemporaryFile) {
  LogFolder logs;
  write_last_insert_query(logs.session, "first");
  write_last_insert_query(logs.session, "second");
  EXPECT_EQ(testing::read_text(logs.file()), "second");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(logs.file().parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(logs.out.text(), "");
}

TEST(QueryLog, AFailedRenameSaysWhy) {
  LogFolder logs;
  // A folder with content where the log should be: the rename is refused.
  fs::create_directories(logs.file() / "in-the-way");
  write_last_insert_query(logs.session, "text");
  const std::string text = logs.out.text();
  EXPECT_NE(text.find("(rename): Is a directory"), std::string::npos) << text;
  EXPECT_EQ(text.find("Success"), std::string::npos) << text;
  for (const auto& entry : fs::directory_iterator(logs.file().parent_path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();  // no temporary file left
  }
}

TEST(QueryLog, ASharedLogTakesTheWrittenFileAndLeavesItAsItIs) {
  LogFolder logs;
  const fs::path output = logs.dir.path() / "out" / "doc.sql";
  fs::create_directories(output.parent_path());
  testing::write_text(output, "INSERT 1;");
  share_last_insert_query(logs.session, output);
  EXPECT_EQ(testing::read_text(logs.file()), "INSERT 1;");
  EXPECT_EQ(fs::hard_link_count(output), 2U);
  // The next document's log replaces the name, never the file the output still is.
  write_last_insert_query(logs.session, "INSERT 2;");
  EXPECT_EQ(testing::read_text(logs.file()), "INSERT 2;");
  EXPECT_EQ(testing::read_text(output), "INSERT 1;");
  testing::write_text(output, "edited");
  share_last_insert_query(logs.session, output);
  clear_query_logs(logs.session);
  EXPECT_EQ(testing::read_text(output), "edited");
  EXPECT_EQ(logs.out.text(), "");
}

TEST(QueryLog, ALogThatCannotShareTheFileIsACopyOfIt) {
  LogFolder logs;
  // An output on another file system cannot be linked to: the log is a copy of it.
  const fs::path other = "/dev/shm";
  std::error_code ec;
  if (!fs::is_directory(other, ec) || fs::status(other).permissions() == fs::perms::none)
    GTEST_SKIP() << "no second file system";
  const fs::path output = other / ("lorvane-log-test-" + std::to_string(::getpid()) + ".sql");
  testing::write_text(output, "INSERT 3;");
  share_last_insert_query(logs.session, output);
  EXPECT_EQ(testing::read_text(logs.file()), "INSERT 3;");
  EXPECT_EQ(fs::hard_link_count(output), 1U);
  fs::remove(output, ec);
  for (const auto& entry : fs::directory_iterator(logs.file().parent_path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  EXPECT_EQ(logs.out.text(), "");
}

TEST(QueryLog, ALogOfAMissingFileSaysWhyAndLeavesNoTemporaryFile) {
  LogFolder logs;
  share_last_insert_query(logs.session, logs.dir.path() / "missing.sql");
  EXPECT_FALSE(fs::exists(logs.file()));
  EXPECT_NE(logs.out.text().find("[WARNING] Can't write the query log:"), std::string::npos)
      << logs.out.text();
  for (const auto& entry : fs::directory_iterator(logs.file().parent_path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

}  // namespace
}  // namespace lorvane
