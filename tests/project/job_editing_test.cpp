// Editing the job from the main window, without a window: the store rule that turns a panel's
// texts into a sub-configuration, the sub-configuration list, and writing "job.txt".
#include <gtest/gtest.h>

#include "project/job_editing.h"
#include "project/project_loaders.h"
#include "project/project_paths.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Checks job editing on a session, with no window involved. Texts from a panel become a block of
// column values, edits change the job content held in memory, and the job file must stay as it was
// until the whole job is saved. The first tests compare the written form of one block and the
// exact console text, so the wording of a message counts as behaviour here. The later ones start
// from a job file with three sub-configurations in a temporary folder, and several steps in them
// rely on the edits made just before. Reloading the file shows what a save or a discard really
// did.
struct StoreRuleCase {
  const char* value_text;
  const char* stored;  // the written form of the stored pair, or "" when it is dropped
  // Compared with the whole console text, so "" means the value must be taken without a word and
  // an extra line fails the case.
  const char* console;
};

class StoreRule : public ::testing::TestWithParam<StoreRuleCase> {};

TEST_P(StoreRule, ClassifiesTheValueText) {
  const auto& c = GetParam();
  CapturedConsole out;
  // One name and one text make one pair, so the block ends up holding either that pair or nothing.
  Value block = read_job_panel(out.console, {"col", c.value_text});
  EXPECT_EQ(write_only(block), c.stored);
  EXPECT_EQ(out.text(), c.console);
}

// Spaces around a text are dropped, and a run of them separates two items just as one does: "1  2"
// gives [1 2]. A lone date still becomes a block of one item, while a lone word stays a string.
// "NOT NULL" is kept as one string in spite of its space, and its lower-case form is stored in
// capitals. A text that cannot be stored leaves no pair, and the message depends on the reason: a
// lone float, an empty text, a list starting with a float, or a word among whole numbers.
INSTANTIATE_TEST_SUITE_P(
    Values, StoreRule,
    ::testing::Values(
        StoreRuleCase{"42", "col: 42", ""}, StoreRuleCase{"  -7 ", "col: -7", ""},
        StoreRuleCase{"1 2 3", "col: [1 2 3]", ""}, StoreRuleCase{"1  2", "col: [1 2]", ""},
        StoreRuleCase{"2024-01-01 2024-01-31", "col: [\"2024-01-01\" \"2024-01-31\"]", ""},
        StoreRuleCase{"2024-01-01", "col: [\"2024-01-01\"]", ""},
        StoreRuleCase{"draft new", "col: [\"draft\" \"new\"]", ""},
        StoreRuleCase{"new", "col: \"new\"", ""}, StoreRuleCase{"NULL", "col: \"NULL\"", ""},
        StoreRuleCase{"NOT NULL", "col: \"NOT NULL\"", ""},
        StoreRuleCase{"not null", "col: \"NOT NULL\"", ""}, StoreRuleCase{"true", "col: true", ""},
        StoreRuleCase{"false", "col: false", ""},
        StoreRuleCase{"3.5", "", "2Unknown type current-value-type: float vname-single: 3.5\n"},
        StoreRuleCase{"", "", "2Unknown type current-value-type: block vname-single: \n"},
        StoreRuleCase{"3.5 4", "", "unsupported type: float\n"},
        StoreRuleCase{
            "1 x 3", "",
            "[WARNING] Not every value is a whole number, the column is dropped: col\n"}));

TEST(StoreRuleColumns, TakesOnlyOneWordNamesAndKeepsTheFirstPlaceOfARepeatedName) {
  CapturedConsole out;
  // The list is flat: a name, then its text. The empty name, the blank one and "two words" vanish
  // silently, while "1st" vanishes with a warning. "STATUS" counts as the same column as "status",
  // so "old" replaces "new", but the pair keeps its first place and its first spelling.
  Value block = read_job_panel(out.console, {"status", "new", "", "1", " ", "2", "two words", "3",
                                             "1st", "4", "region", "1 2", "STATUS", "old"});
  EXPECT_EQ(write_only(block), "status: \"old\" region: [1 2]");
  EXPECT_EQ(out.text(), "[WARNING] Not a column name, the pair is dropped: 1st\n");
}

// A panel shows its block as texts; storing those texts again gives the same block.
TEST(JobPanels, ShowValuesSoThatStoringThemAgainKeepsThem) {
  CapturedConsole out;
  Session session{out.console};
  session.project_state.job_content =
      read_as_block(
          "job-number: 2 where-condition: [[] [n: 42 ids: [1 2 3] created: [2024-01-01 "
          "2024-01-31] period: [\"2024-02-01\" \"2024-02-29\"] kind: [\"draft\" \"new\"] note: "
          "\"NOT NULL\" flag: true status: \"new\"]]")
          .value;
  auto views = job_panel_views(session);
  // The empty first sub-configuration still gets a panel. Numbers count from 1, so job-number 2
  // marks views[1] as the active one.
  ASSERT_EQ(views.size(), 2u);
  EXPECT_FALSE(views[0].active);
  EXPECT_TRUE(views[1].active);
  EXPECT_EQ(views[1].number, 2);
  std::vector<std::string> texts;
  // Flattened to name, text, name, text, which is the order read_job_panel takes.
  for (const auto& [key, text] : views[1].pairs) texts.insert(texts.end(), {key, text});
  EXPECT_EQ(texts,
            (std::vector<std::string>{"n", "42", "ids", "1 2 3", "created", "2024-01-01 2024-01-31",
                                      "period", "2024-02-01 2024-02-29", "kind", "draft new",
                                      "note", "NOT NULL", "flag", "true", "status", "new"}));
  // The dates of "created" were written bare in the job and those of "period" in quotes. Both are
  // shown as the same kind of text, so both come back as quoted strings.
  EXPECT_EQ(write_only(read_job_panel(out.console, texts)),
            "n: 42 ids: [1 2 3] created: [\"2024-01-01\" \"2024-01-31\"] period: "
            "[\"2024-02-01\" \"2024-02-29\"] kind: [\"draft\" \"new\"] note: \"NOT NULL\" flag: "
            "true status: \"new\"");
  EXPECT_EQ(out.text(), "");
}

// The written form on one line (new-line marks cleared).
Value without_new_lines(Value v) {
  v.set_new_line(false);
  // A copied Value still shares its block with the original, so this loop writes into the caller's
  // items too. Pass a deep copy when the original must keep its layout.
  if (v.is_block())
    for (Value& item : v.as_block().values()) item = without_new_lines(item);
  return v;
}

// Members are built in the order written, and session is given out.console, so out has to stay
// above session.
struct JobSession : ::testing::Test {
  TempDir home;
  CapturedConsole out;
  Session session{out.console};
  JobSession() {
    session.folders.app_data_folder = home.path();
    session.folders.log_folder = home.path() / "logs";
    session.project_state.project_name = "p";
    std::filesystem::create_directories(paths().folder);
    // Number 1 is active and there are three items, so a test can remove one from the middle and
    // still have neighbours to check.
    write_text(paths().job(),
               "job-number: 1 ; default job number\nxml-table-name: \"xml_files\"\nlimit: 1000\n"
               "order_by: {id ASC}\nselect-fields: [\n id xml_path\n]\n"
               "where-condition: [\n [a: 1]\n [b: 2]\n [c: 3]\n]\n");
    // An ASSERT contains a return statement that a constructor cannot hold, hence EXPECT. The
    // loader returns an error, so false means it succeeded.
    EXPECT_FALSE(load_project_job(session));
    // Later checks compare the whole console text, so anything printed by the load has to go
    // first.
    out.clear();
  }
  ProjectPaths paths() { return project_paths(session.folders, "p"); }
  std::string where() {
    return write(
        without_new_lines(deep_copy(lookup(session.project_state.job_content, "where-condition"))));
  }
};

TEST_F(JobSession, ChoosingASubConfigurationMakesItActive) {
  const JobEdit chosen = change_active_job_config(session, 2);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(out.text(), "Job number: 2\n");
  ASSERT_TRUE(chosen.selected);
  EXPECT_EQ(write(*chosen.selected), "[b: 2]");
  auto list = get_list_of_job_subconfigs(session);
  EXPECT_EQ(list.items, (std::vector<std::string>{"1", "2", "3"}));
  // The list position counts from 0 while job numbers count from 1: sub-configuration 2 is at
  // position 1.
  EXPECT_EQ(list.selected, 1);

  out.clear();
  // One past the last of three. The refusal must leave job-number at the 2 chosen above.
  const JobEdit refused = change_active_job_config(session, 4);
  EXPECT_FALSE(refused);
  EXPECT_FALSE(refused.selected);
  EXPECT_EQ(out.text(), "[ERROR] The job has no sub-configuration number 4 (it has 3)\n");
  EXPECT_EQ(lookup(session.project_state.job_content, "job-number").as_integer(), 2);
}

TEST_F(JobSession, DeletingTheSecondOfThreeActivatesTheFirst) {
  // Makes the last one active, so the job number 1 expected below can come only from the deletion.
  EXPECT_TRUE(change_active_job_config(session, 3));
  out.clear();
  const JobEdit removed = delete_section_from_where_condition_by_number(session, JobPanelExtra{2});
  EXPECT_TRUE(removed);
  ASSERT_TRUE(removed.selected);
  EXPECT_EQ(write(*removed.selected), "[a: 1]");
  EXPECT_EQ(out.text(), "Number of panel for remove: 2\nJob number: 1\n");
  EXPECT_EQ(where(), "[[a: 1] [c: 3]]");
  EXPECT_EQ(get_list_of_job_subconfigs(session).selected, 0);
}

TEST_F(JobSession, DeletingTheOnlySubConfigurationIsRefused) {
  // Numbers shift down after each deletion: the first call removes [a: 1], which makes [b: 2]
  // number 1 for the second call. Only [c: 3] is left for the third call to refuse.
  EXPECT_TRUE(delete_section_from_where_condition_by_number(session, JobPanelExtra{1}));
  EXPECT_TRUE(delete_section_from_where_condition_by_number(session, JobPanelExtra{1}));
  out.clear();
  EXPECT_FALSE(delete_section_from_where_condition_by_number(session, JobPanelExtra{1}));
  EXPECT_EQ(out.text(), "Number of panel for remove: 1\n");
  EXPECT_EQ(where(), "[[c: 3]]");
}

TEST_F(JobSession, PanelsWithoutTheirNumberAreNamed) {
  struct Case {
    // The number can be missing in two ways: nothing is attached to the panel, or what is attached
    // has no number set.
    std::optional<JobPanelExtra> panel;
    const char* message;
  };
  for (const auto& c : {Case{std::nullopt, "Panel should have attached extra\n"},
                        Case{JobPanelExtra{}, "Panel should have extra/panel-number\n"}}) {
    out.clear();
    EXPECT_FALSE(delete_section_from_where_condition_by_number(session, c.panel));
    EXPECT_FALSE(save_panel_data(session, c.panel, {"x", "1"}));
    // The message is expected twice, once from the deletion and once from the save.
    EXPECT_EQ(out.text(), std::string(c.message) + c.message);
  }
  EXPECT_EQ(where(), "[[a: 1] [b: 2] [c: 3]]");
}

TEST_F(JobSession, SavingAPanelReplacesItsBlockAndTheJobFileKeepsIt) {
  // The new empty block goes to the end as number 4 without becoming active, which the two saves
  // below rely on.
  add_section_to_where_condition_item(session);
  EXPECT_EQ(where(), "[[a: 1] [b: 2] [c: 3] []]");
  // An edit hands back a selected block only when it concerns the active sub-configuration, so
  // success and selected are checked apart.
  const JobEdit inactive =
      save_panel_data(session, JobPanelExtra{4}, {"status", "new", "region", "1 2 3"});
  ASSERT_TRUE(inactive);
  EXPECT_FALSE(inactive.selected) << "panel 4 is not the active one";
  const JobEdit active = save_panel_data(session, JobPanelExtra{1}, {"kind", "draft new"});
  ASSERT_TRUE(active);
  ASSERT_TRUE(active.selected) << "panel 1 is the active one";
  EXPECT_EQ(write(*active.selected), "[kind: [\"draft\" \"new\"]]");
  const JobEdit chosen = change_active_job_config(session, 4);
  ASSERT_TRUE(chosen.selected);
  EXPECT_EQ(write(*chosen.selected), "[status: \"new\" region: [1 2 3]]");
  // Nothing is written until the whole job is saved.
  EXPECT_EQ(read_text(paths().job()).find("status"), std::string::npos);

  JobFields fields = job_fields_from_job(session);
  fields.job_number = 4;
  ASSERT_TRUE(save_full_job_to_file(session, fields));
  EXPECT_TRUE(out.text().ends_with("new job-content saved\n"));
  // Emptied first, so that whatever is found after the load must have come from the file.
  session.project_state.job_content = Value();
  ASSERT_FALSE(load_project_job(session));
  EXPECT_EQ(where(),
            "[[kind: [\"draft\" \"new\"]] [b: 2] [c: 3] [status: \"new\" region: [1 2 3]]]");
  EXPECT_EQ(lookup(session.project_state.job_content, "job-number").as_integer(), 4);
  EXPECT_EQ(get_list_of_job_subconfigs(session).items.size(), 4u);
}

TEST_F(JobSession, SavingTheJobTakesThePageFields) {
  // The page gives texts: " queue " is stored trimmed, "50" becomes the integer 50, and the sort
  // column and direction are joined into one order_by string.
  ASSERT_TRUE(
      save_full_job_to_file(session, JobFields{2, " queue ", "50", "path", "created_at", "DESC"}));
  session.project_state.job_content = Value();
  ASSERT_FALSE(load_project_job(session));
  const Value& job = session.project_state.job_content;
  EXPECT_EQ(lookup(job, "order_by").as_string(), "created_at DESC");
  EXPECT_EQ(lookup(job, "xml-table-name").as_string(), "queue");
  EXPECT_EQ(lookup(job, "limit").as_integer(), 50);
  EXPECT_EQ(lookup(job, "job-number").as_integer(), 2);
  // The page has no field for id, yet it stays in front of the chosen path column.
  EXPECT_EQ(write(without_new_lines(deep_copy(lookup(job, "select-fields")))), "[id path]");

  JobFields shown = job_fields_from_job(session);
  EXPECT_EQ(shown.table, "queue");
  EXPECT_EQ(shown.limit, "50");
  EXPECT_EQ(shown.path_column, "path");
  EXPECT_EQ(shown.order_column, "created_at");
  EXPECT_EQ(shown.order_direction, "DESC");
}

TEST_F(JobSession, AQuotedOrderColumnIsShownWithoutItsQuotes) {
  // The inner quotes belong to the stored string itself. They are left out only of the field shown
  // on the page.
  assign(session.project_state.job_content, Value::word("order_by"),
         Value::string("\"created_at\" DESC"));
  JobFields shown = job_fields_from_job(session);
  EXPECT_EQ(shown.order_column, "created_at");
  EXPECT_EQ(shown.order_direction, "DESC");
}

TEST_F(JobSession, FieldsThatWouldBreakTheJobAreRefusedAndNothingIsWritten) {
  const std::string before = read_text(paths().job());
  struct Case {
    JobFields fields;
    const char* message;
  };
  // Each case spoils one field and keeps the rest valid, so the message can have only one cause.
  const Case cases[] = {
      {{1, "xml_files", "many", "xml_path", "id", "ASC"},
       "[ERROR] Job not saved: limit must be a whole number above 0, not \"many\"\n"},
      {{1, "xml_files", "0", "xml_path", "id", "ASC"},
       "[ERROR] Job not saved: limit must be a whole number above 0, not \"0\"\n"},
      {{1, "", "10", "xml_path", "id", "ASC"},
       "[ERROR] Job not saved: the source table name is empty\n"},
      {{1, "xml_files", "10", "xml path", "id", "ASC"},
       "[ERROR] Job not saved: the XML path column must be one column name, not \"xml path\"\n"},
      {{1, "xml_files", "10", "xml_path", "", "ASC"},
       "[ERROR] Job not saved: the sort column must be one column name, not \"\"\n"},
  };
  for (const auto& c : cases) {
    out.clear();
    EXPECT_FALSE(save_full_job_to_file(session, c.fields));
    EXPECT_EQ(out.text(), c.message);
  }
  EXPECT_EQ(read_text(paths().job()), before);
  // Several refused cases carried the valid limit "10", so 1000 shows that no field is taken over
  // when another is refused.
  EXPECT_EQ(lookup(session.project_state.job_content, "limit").as_integer(), 1000);

  session.project_state.project_name.reset();
  out.clear();
  // These fields come from the job itself and are valid, which leaves the missing project name as
  // the reason for the refusal.
  EXPECT_FALSE(save_full_job_to_file(session, job_fields_from_job(session)));
  EXPECT_EQ(out.text(), "[ERROR] Project not open\n");
}

TEST_F(JobSession, DiscardReadsTheJobFileAgain) {
  // One changed block and one removed block, neither saved, so reading the file has to restore
  // both content and count.
  EXPECT_TRUE(save_panel_data(session, JobPanelExtra{1}, {"x", "9"}));
  EXPECT_TRUE(delete_section_from_where_condition_by_number(session, JobPanelExtra{3}));
  const JobEdit discarded = discard_job_changes(session);
  ASSERT_TRUE(discarded);
  EXPECT_EQ(where(), "[[a: 1] [b: 2] [c: 3]]");
  ASSERT_TRUE(discarded.selected);
  EXPECT_EQ(write(*discarded.selected), "[a: 1]");
}

}  // namespace
}  // namespace lorvane
