// The query logs are replaced through a temporary file of the writing process, and a failed
// replacement says why.
#include "output/query_log.h"

#include <gtest/gtest.h>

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
  share_last_insert_query(logs.session, output, "INSERT 1;");
  EXPECT_EQ(testing::read_text(logs.file()), "INSERT 1;");
  EXPECT_EQ(fs::hard_link_count(output), 2U);
  // The next document's log replaces the name, never the file the output still is.
  write_last_insert_query(logs.session, "INSERT 2;");
  EXPECT_EQ(testing::read_text(logs.file()), "INSERT 2;");
  EXPECT_EQ(testing::read_text(output), "INSERT 1;");
  testing::write_text(output, "edited");
  share_last_insert_query(logs.session, output, "edited");
  clear_query_logs(logs.session);
  EXPECT_EQ(testing::read_text(output), "edited");
  EXPECT_EQ(logs.out.text(), "");
}

TEST(QueryLog, ALogThatCannotShareTheFileGetsTheText) {
  LogFolder logs;
  // Nothing to link to (as with an output on another file system): the text is written.
  share_last_insert_query(logs.session, logs.dir.path() / "missing.sql", "INSERT 3;");
  EXPECT_EQ(testing::read_text(logs.file()), "INSERT 3;");
  for (const auto& entry : fs::directory_iterator(logs.file().parent_path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  EXPECT_EQ(logs.out.text(), "");
}

}  // namespace
}  // namespace lorvane
