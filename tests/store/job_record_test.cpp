/*
 * Parses short job texts into blocks, wraps each one in a JobRecord and checks what the getters,
 * the setters and forces_processing make of it. A record works on the block it is given and keeps
 * no copy, so the setter tests inspect the original value after the calls. Keys that are absent or
 * of the wrong kind are expected to give an empty result, not an error.
 */
#include "store/job_record.h"

#include <gtest/gtest.h>

#include "store/notation.h"

namespace lorvane {
namespace {

// Uses read_as_block so that an empty text or a single value still arrives as a block. EXPECT is
// used because ASSERT cannot return from a function that has a result, so a failed read is
// recorded and the test goes on.
Value job_from(const std::string& text) {
  ReadResult read = read_as_block(text);
  EXPECT_TRUE(read.ok()) << text;
  return read.value;
}

TEST(JobRecord, ReadsEachKeyAsItsUsersTakeIt) {
  // The limit is an integer in the text but comes back as the text "50", while the job number
  // stays an integer. Job number 2 selects the second block of where-condition, counting from 1,
  // hence [b: 2].
  JobRecord job(
      job_from("job-number: 2 xml-table-name: \"queue\" limit: 50 order_by: {created DESC}\n"
               "select-fields: [id path extra] where-condition: [[a: 1] [b: 2]]"));
  ASSERT_TRUE(job.is_loaded());
  EXPECT_EQ(job.job_number(), 2);
  EXPECT_EQ(job.xml_table_name(), "queue");
  EXPECT_EQ(job.limit(), "50");
  EXPECT_EQ(job.order_by(), "created DESC");
  // Must be an ASSERT, since the next check indexes element 1.
  ASSERT_EQ(job.select_fields().size(), 3u);
  EXPECT_EQ(form(job.select_fields()[1]), "path");
  ASSERT_TRUE(job.active_sub_configuration());
  EXPECT_EQ(write(*job.active_sub_configuration()), "[b: 2]");
}

TEST(JobRecord, AbsentOrOddKeysGiveNothing) {
  JobRecord empty(job_from(""));
  EXPECT_EQ(empty.job_number(), std::nullopt);
  EXPECT_TRUE(empty.where_condition().is_none());
  EXPECT_TRUE(empty.select_fields().empty());
  EXPECT_EQ(empty.xml_table_name(), std::nullopt);
  EXPECT_EQ(empty.limit(), std::nullopt);
  EXPECT_EQ(empty.order_by(), std::nullopt);

  // Each text breaks one condition for finding a sub-configuration. With one block in
  // where-condition only job number 1 would fit, so 0 and 2 test both sides of the range.
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "no keys"},
      {"job-number: \"1\" where-condition: [[a: 1]]", "a job number that is not an integer"},
      {"job-number: 0 where-condition: [[a: 1]]", "before the first sub-configuration"},
      {"job-number: 2 where-condition: [[a: 1]]", "past the last sub-configuration"},
      {"job-number: 1 where-condition: [7]", "a sub-configuration that is not a block"},
      {"job-number: 1 where-condition: 7", "sub-configurations that are not a block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(JobRecord(job_from(c.text)).active_sub_configuration());
  }
  // A lone word is not taken as a list of one field.
  EXPECT_TRUE(JobRecord(job_from("select-fields: id")).select_fields().empty());
  // The alerts report a job number of any kind as it stands.
  EXPECT_EQ(write(JobRecord(job_from("job-number: \"1\"")).job_number_as_read()), "\"1\"");
}

TEST(JobRecord, SettingReplacesInPlaceOrAppendsOnALineOfItsOwn) {
  // Kept apart from the record so that the result can be read from the shared block. The two keys
  // already there keep their places on the first line, and each new key starts a line of its own.
  Value content = job_from("job-number: 1 limit: 10");
  JobRecord job(content);
  EXPECT_TRUE(job.set_limit(20));
  EXPECT_TRUE(job.set_xml_table_name("queue"));
  EXPECT_TRUE(job.set_order_by("id DESC"));
  EXPECT_TRUE(job.set_job_number(3));
  // The record shares the job's block: the job itself changed.
  EXPECT_EQ(
      write(content),
      "[job-number: 3 limit: 20\n    xml-table-name: \"queue\"\n    order_by: \"id DESC\"\n]");
}

// The first word is kept, or becomes id when there is none, and words after the second survive:
// [key xml_path extra] turns into [key path extra]. A select-fields that is a string is replaced
// as a whole by [id path].
TEST(JobRecord, ThePathColumnIsTheSecondWordOfSelectFields) {
  const struct {
    const char* job;
    const char* select_fields;
  } cases[] = {
      {"job-number: 1", "[id path]"},
      {"select-fields: []", "[id path]"},
      {"select-fields: [key]", "[key path]"},
      {"select-fields: [key xml_path extra]", "[key path extra]"},
      {"select-fields: \"id xml_path\"", "[id path]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    // Read anew for each case because the setter changes the block in place.
    Value content = job_from(c.job);
    ASSERT_TRUE(JobRecord(content).set_path_column("path"));
    EXPECT_EQ(write(lookup(content, "select-fields")), c.select_fields);
  }
}

TEST(JobRecord, WithoutAJobNothingIsSet) {
  // The braces matter: with parentheses this line would declare a function. Without a block to
  // write to, each setter called here returns false and the content stays none.
  JobRecord job{Value()};
  EXPECT_FALSE(job.is_loaded());
  EXPECT_FALSE(job.set_job_number(1));
  EXPECT_FALSE(job.set_path_column("path"));
  EXPECT_FALSE(job.set_where_condition(Value::empty_block()));
  EXPECT_TRUE(job.content().is_none());
}

// An absent key counts as off, and the word false is matched in any case.
TEST(JobRecord, ForcedProcessingIsOnUnlessNoneOrFalse) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"forced_processing: none", false},
      {"forced_processing: false", false},
      {"forced_processing: FALSE", false},
      {"forced_processing: true", true},
      {"forced_processing: 1", true},
      {"forced_processing: \"false\"", true},  // a text is not the word false
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(forces_processing(job_from(text)), expected);
  }
}

}  // namespace
}  // namespace lorvane
