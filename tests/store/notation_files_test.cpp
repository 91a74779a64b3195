/*
 * Checks how values and plain texts reach the disk and come back, with each test in its own
 * temporary folder. The saving, writing and commit calls return an optional error, so ASSERT_FALSE
 * on them means success and EXPECT_TRUE means the expected failure. Listing the folder afterwards
 * shows that no helper file stays behind, whether the write succeeded or failed. The permission
 * and unnamed-file checks rely on POSIX calls and on what the file system offers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "store/notation.h"
#include "store/notation_compare.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Keeps just the nine permission bits. The zeroed status makes a failed stat return 0, next to the
// recorded failure.
mode_t mode_of(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  return status.st_mode & 0777;
}

TEST(NotationFiles, SavingACommentedJobFileKeepsKeysOnePerLine) {
  TempDir dir;
  write_text(dir / "job.txt",
             "; jobs of the project\n"
             "job-number: 1 ; the first\n"
             "limit: 1000\n"
             "where: [processed: true] order_by: {id ASC}\n");
  ReadResult job = read_file_as_block(dir / "job.txt");
  ASSERT_TRUE(job.ok()) << job.error->text();
  ASSERT_FALSE(save(dir / "job.txt", job.value));
  // Comments are lost but line breaks are kept. The first key stood below a comment line, so it
  // carries a line mark, which is written as the empty first line. The braces become quotes
  // because both forms read to the same string.
  EXPECT_EQ(read_text(dir / "job.txt"),
            "\njob-number: 1\nlimit: 1000\nwhere: [processed: true] order_by: \"id ASC\"\n");
  ReadResult again = read_file_as_block(dir / "job.txt");
  ASSERT_TRUE(again.ok());
  // Compares the line marks as well as the values, so a second save would keep the layout.
  EXPECT_TRUE(strict_equal_with_new_lines(job.value, again.value));
  // The word true must not turn into another kind on its way through the file.
  EXPECT_TRUE(lookup(lookup(again.value, "where"), "processed").is_word());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"job.txt"});
}

// A map needs its #( ) to be read back as a map, while a block's outer brackets are left out
// because several values in a file form a block anyway. An empty block therefore gives an empty
// file, which reads as an empty block.
TEST(NotationFiles, SaveWritesOneValueAsItselfAndBlocksWithoutBrackets) {
  TempDir dir;
  Value m = Value::empty_map();
  m.as_map().put("a", Value::integer(1));
  ASSERT_FALSE(save(dir / "m.lvb", m));
  EXPECT_EQ(read_text(dir / "m.lvb"), "#(\n    a: 1\n)\n");
  EXPECT_TRUE(read_file(dir / "m.lvb").value.is_map());

  ASSERT_FALSE(save(dir / "empty.lvb", Value::empty_block()));
  EXPECT_EQ(read_text(dir / "empty.lvb"), "");
  EXPECT_TRUE(read_file(dir / "empty.lvb").value.as_block().empty());
}

TEST(NotationFiles, ReadFileErrorsNameTheFile) {
  TempDir dir;
  ReadResult missing = read_file(dir / "nope.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->text(), (dir / "nope.txt").string() + ": file does not exist");
  // A folder exists but cannot be read as a file, so it is an error too.
  EXPECT_FALSE(read_file(dir.path()).ok());

  write_text(dir / "bad.txt", "a: [1\nb: 2\n");
  ReadResult bad = read_file(dir / "bad.txt");
  ASSERT_FALSE(bad.ok());
  // The place is that of the bracket left open, and the excerpt runs from there to the end of its
  // line.
  EXPECT_EQ(bad.error->text(),
            (dir / "bad.txt").string() + ": missing ] (block not closed) at line 1, column 4: [1");
}

TEST(NotationFiles, AtomicWriteReplacesAndKeepsOrSetsPermissions) {
  TempDir dir;
  fs::path file = dir / "config.txt";
  write_text(file, "old");
  ::chmod(file.c_str(), 0640);
  // Without the third argument the replacement takes over the mode of the old file, here 0640.
  ASSERT_FALSE(write_file_atomically(file, "new text"));
  EXPECT_EQ(read_text(file), "new text");
  EXPECT_EQ(mode_of(file), 0640u);

  // With the third argument set, the file ends up readable and writable by its owner alone, even
  // though the old one allowed its group to read.
  ASSERT_FALSE(write_file_atomically(file, "secret", true));
  EXPECT_EQ(read_text(file), "secret");
  EXPECT_EQ(mode_of(file), 0600u);

  fs::path fresh = dir / "fresh.txt";
  // The same mode applies when there is no old file to replace.
  ASSERT_FALSE(write_file_atomically(fresh, "x", true));
  EXPECT_EQ(mode_of(fresh), 0600u);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"config.txt", "fresh.txt"}));
}

// Where the file system makes unnamed files, a text written in pieces is seen in the folder only
// once committed, under its own name, and a writer that goes without committing leaves nothing.
TEST(NotationFiles, APieceWriterShowsNothingBeforeItsCommit) {
  TempDir dir;
  // O_TMPFILE opens a file without a name in the folder. The probe asks for one directly, because
  // support depends on the file system holding the temporary folder.
  const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system makes no unnamed files";
  ::close(probe);
  write_text(dir / "old.sql", "old");
  {
    // The inner scope destroys this writer before its commit, so the listing below also proves
    // that dropped.sql never appears.
    AtomicFileWriter dropped(dir / "dropped.sql");
    ASSERT_TRUE(dropped.write("half"));
  }
  AtomicFileWriter writer(dir / "new.sql");
  // A second writer covers the case where the name is already taken: the old text stays until
  // commit.
  AtomicFileWriter replacing(dir / "old.sql");
  ASSERT_TRUE(writer.write("one "));
  ASSERT_TRUE(replacing.write("replaced"));
  ASSERT_TRUE(writer.write("two"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"old.sql"});
  // The pieces are 4 and 3 characters long, so 7 covers the whole text, which can be read before
  // it has a name.
  EXPECT_EQ(writer.read_back(7), "one two");
  ASSERT_FALSE(writer.commit());
  ASSERT_FALSE(replacing.commit());
  EXPECT_EQ(read_text(dir / "new.sql"), "one two");
  EXPECT_EQ(read_text(dir / "old.sql"), "replaced");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"new.sql", "old.sql"}));
}

TEST(NotationFiles, FailedWritesReportAndLeaveTheOldFile) {
  TempDir dir;
  // The parent folder is not created on the way, and the message names the target file.
  MaybeError no_folder = write_file_atomically(dir / "missing" / "f.txt", "x");
  ASSERT_TRUE(no_folder);
  EXPECT_NE(no_folder->message().find("f.txt"), std::string::npos);

  // A folder where the file should be: the rename fails, nothing is left behind.
  fs::create_directory(dir / "taken");
  write_text(dir / "taken" / "inside", "keep");
  EXPECT_TRUE(write_file_atomically(dir / "taken", "x"));
  EXPECT_EQ(read_text(dir / "taken" / "inside"), "keep");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});

  if (::geteuid() != 0) {  // permissions do not stop root
    // Mode 0500 lets the folder be listed and entered but not changed, so no new file can be put
    // beside the old one.
    fs::path locked = dir / "locked";
    fs::create_directory(locked);
    write_text(locked / "job.txt", "job-number: 1");
    ::chmod(locked.c_str(), 0500);
    // An EXPECT, so that the next line restores the permissions even if this check fails.
    // Otherwise the folder would stay locked during clean-up.
    EXPECT_TRUE(save(locked / "job.txt", Value::block({Value::set_word("a"), Value::integer(2)})));
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(read_text(locked / "job.txt"), "job-number: 1");
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"job.txt"});
  }
}

}  // namespace
}  // namespace lorvane
