// Section maintenance of the rule files and saving the data templates, on a real project.
#include <gtest/gtest.h>

#include <algorithm>

#include "project/project_creation.h"
#include "project/project_data_templates.h"
#include "project/project_loaders.h"
#include "project/project_rules.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Runs the rule-file and data-template functions against a project created in a temporary folder
// and checks files on disk, console text and session state. The constructor sets the folders
// first, since project creation and the paths depend on them, and ends by clearing the console. A
// test then writes text straight into a file, calls the function under test and reads the result
// back through rules() or section(). The returned bool has two meanings here: from adding,
// removing, saving and deleting, true means something was written; from the loaders and the
// generators, true means a problem.
struct RuleFiles : ::testing::Test {
  TempDir home;
  CapturedConsole out;
  // Members are initialised in declaration order, so out has to stand above session, which is
  // handed out.console here.
  Session session{out.console};
  ProjectPaths paths;
  RuleFiles() {
    session.folders.app_data_folder = home.path() / "Lorvane";
    session.folders.log_folder = session.folders.app_data_folder / "logs";
    create_new_project(session, "demo");
    session.project_state.project_name = "demo";
    paths = project_paths(session.folders, "demo");
    // Drops whatever project creation printed, so the tests can compare the whole console text
    // exactly.
    out.clear();
  }
  std::string text(RuleFile f) { return read_text(paths.rule_file(f)); }
  // Parses the file afresh on each call, so it shows what is on disk and not what the session has
  // loaded. A failed read records a test failure and returns a default value, and the test goes
  // on.
  Value rules(RuleFile f) {
    MapFileResult r = read_map_file(paths.rule_file(f));
    EXPECT_TRUE(r.ok()) << r.error().message();
    return r.ok() ? r.value() : Value();
  }
  Value section(RuleFile f, std::string_view name) { return rules(f).as_map().get(name); }
};

TEST_F(RuleFiles, OpeningAddsOnlyTheSectionsARuleFileLacks) {
  write_text(paths.data_templates(), "A: #( a1: [x: none] ) B: #( b1: [y: none] )\n");
  // Only the grow rules start with a section, so they lack just B, while the other five files lack
  // both A and B.
  write_text(paths.rule_file(RuleFile::Grow), "A: [\n    node: [tag: \"x\"]\n]\n");
  EXPECT_TRUE(add_section_to_all_rules_that_exists_in_data_templates(session));

  Value grow = rules(RuleFile::Grow);
  EXPECT_EQ(grow.as_map().keys().size(), 2u);
  EXPECT_TRUE(equal(grow.as_map().get("A"), read_as_block("node: [tag: \"x\"]").value));
  EXPECT_TRUE(equal(grow.as_map().get("B"), Value::empty_block()));
  EXPECT_TRUE(section(RuleFile::Injection, "B").is_block());
  EXPECT_TRUE(section(RuleFile::Injection, "B").as_block().empty());
  // A new section is a map in the matching rules, where the injection and grow rules get an empty
  // block.
  EXPECT_TRUE(section(RuleFile::TagsMatching, "A").is_map());
  // Every file but the grow rules says what it added, in the documented order of files.
  EXPECT_EQ(out.text(),
            "Rule added: complex-extract-rules.lvb section-name: A\n"
            "Rule added: db-constraints-rules.lvb section-name: A\n"
            "Rule added: injection-rules.lvb section-name: A\n"
            "Rule added: tags-casting-rules.lvb section-name: A\n"
            "Rule added: tags-matching-rules.lvb section-name: A\n"
            "Rule added: complex-extract-rules.lvb section-name: B\n"
            "Rule added: db-constraints-rules.lvb section-name: B\n"
            "Rule added: injection-rules.lvb section-name: B\n"
            "Rule added: tags-casting-rules.lvb section-name: B\n"
            "Rule added: tags-matching-rules.lvb section-name: B\n");

  // A second opening finds every section and writes nothing.
  std::map<RuleFile, std::string> before;
  // Text alone could not show a rewrite with identical content, so the write times are compared as
  // well.
  std::map<RuleFile, std::filesystem::file_time_type> written;
  for (RuleFile f : {RuleFile::Grow, RuleFile::TagsMatching, RuleFile::Injection}) {
    before[f] = text(f);
    // An old time, so that a rewrite shows even within the clock's granularity.
    std::filesystem::last_write_time(paths.rule_file(f), std::filesystem::file_time_type{});
    // Read back instead of reusing the value just set, because a file system may store times with
    // a coarser precision.
    written[f] = std::filesystem::last_write_time(paths.rule_file(f));
  }
  out.clear();
  EXPECT_FALSE(add_section_to_all_rules_that_exists_in_data_templates(session));
  EXPECT_EQ(out.text(), "");
  for (auto& [f, t] : before) EXPECT_EQ(text(f), t);
  for (auto& [f, t] : written) EXPECT_EQ(std::filesystem::last_write_time(paths.rule_file(f)), t);

  // A third section: only the files that lack it are written, each once with all it lacks.
  write_text(paths.data_templates(), "A: #( a1: [x: none] ) B: #() C: #() D: #()\n");
  out.clear();
  EXPECT_TRUE(add_section_to_all_rules_that_exists_in_data_templates(session));
  EXPECT_EQ(rules(RuleFile::Grow).as_map().keys().size(), 4u);
  EXPECT_TRUE(
      equal(rules(RuleFile::Grow).as_map().get("A"), read_as_block("node: [tag: \"x\"]").value));
  std::string expected;
  // The section is the outer loop and the file the inner one: all five lines for C come before the
  // first for D, ten in all.
  for (const char* section : {"C", "D"})
    for (const char* file :
         {"complex-extract-rules.lvb", "db-constraints-rules.lvb", "injection-rules.lvb",
          "tags-casting-rules.lvb", "tags-matching-rules.lvb"})
      expected += std::string("Rule added: ") + file + " section-name: " + section + "\n";
  EXPECT_EQ(out.text(), expected);
}

// Covers both ways to fail: the first text has an unclosed bracket and does not parse, the second
// parses but is a single word and not a map.
TEST_F(RuleFiles, TemplatesThatAreNotAMapLeaveTheRuleFilesAlone) {
  for (const char* broken : {"A: [", "a-word"}) {
    write_text(paths.data_templates(), broken);
    out.clear();
    EXPECT_FALSE(add_section_to_all_rules_that_exists_in_data_templates(session));
    EXPECT_EQ(out.text(), "[ERROR] data-templates have wrong structure\n");
    EXPECT_EQ(text(RuleFile::Grow), "");
  }
}

TEST_F(RuleFiles, AMissingRuleFileIsReportedOnceAndNotCreated) {
  write_text(paths.data_templates(), "A: #() B: #()\n");
  std::filesystem::remove(paths.rule_file(RuleFile::DbConstraints));
  // As at an opening: the sections are added, then the file's loader runs.
  EXPECT_TRUE(add_section_to_all_rules_that_exists_in_data_templates(session));
  EXPECT_TRUE(load_db_constraints_rules(session));  // the file is missing
  EXPECT_FALSE(std::filesystem::exists(paths.rule_file(RuleFile::DbConstraints)));
  const std::string printed = out.text();
  const std::string missing =
      "[ERROR] File do not exists: " + paths.rule_file(RuleFile::DbConstraints).string() + "\n";
  EXPECT_NE(printed.find(missing), std::string::npos) << printed;
  // Both searches return npos when the line is absent and would then agree, which is why the check
  // above for its presence is needed too.
  EXPECT_EQ(printed.find(missing), printed.rfind(missing)) << "reported once";
  EXPECT_TRUE(section(RuleFile::Grow, "B").is_block());  // the other files still get both
}

// Template detection reloads its rule files for every document: an unchanged broken file is
// reported once, an edited one (still broken) again, a mended one loads.
TEST_F(RuleFiles, ABrokenRuleFileIsReportedOnceUntilItChanges) {
  const auto file = paths.rule_file(RuleFile::TagCasting);
  write_text(file, "notice: [ x");
  EXPECT_TRUE(load_tag_casting_rules(session));
  EXPECT_TRUE(load_tag_casting_rules(session));
  const std::string problem = out.text();
  EXPECT_NE(problem.find("tags-casting-rules.lvb"), std::string::npos) << problem;
  EXPECT_EQ(std::count(problem.begin(), problem.end(), '\n'), 1) << problem;
  out.clear();
  // One more letter changes the text but leaves the bracket open, so the new problem is printed.
  write_text(file, "notice: [ xy");
  EXPECT_TRUE(load_tag_casting_rules(session));
  EXPECT_NE(out.text(), "");
  out.clear();
  write_text(file, "notice: []\n");
  EXPECT_FALSE(load_tag_casting_rules(session));
  // The same text as the last one reported. It is printed again because the good load in between
  // ended that silence.
  write_text(file, "notice: [ xy");
  EXPECT_TRUE(load_tag_casting_rules(session));
  EXPECT_NE(out.text(), "") << "reported again after it loaded once";
}

TEST_F(RuleFiles, ASectionAddedFromTheWindowGetsTheInjectionKeysOnLinesOfTheirOwn) {
  write_text(paths.rule_file(RuleFile::TagCasting), "X: [price: integer!]\n");
  // X exists only in the tag casting rules, so the other files get it and that one is skipped.
  EXPECT_TRUE(add_section_to_all_rules(session, Value::word("X")));

  Value injection = section(RuleFile::Injection, "X");
  ASSERT_TRUE(injection.is_block());
  const auto& values = injection.as_block().values();
  ASSERT_EQ(values.size(), 6u);
  const char* keys[] = {"enumerate-nodes", "inject-tag-to-every-children",
                        "injection-tag-and-recipients"};
  // Pair i has its key at 2 * i and its value at 2 * i + 1; the last key, i = 2, is at 4 with its
  // block at 5.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(equal(values[2 * i], Value::set_word(keys[i])));
    EXPECT_TRUE(values[2 * i].new_line()) << keys[i];
    EXPECT_TRUE(equal(values[2 * i + 1], Value::empty_block()));
  }
  Value matching = section(RuleFile::TagsMatching, "X");
  ASSERT_TRUE(matching.is_map());
  EXPECT_TRUE(matching.as_map().empty());
  // An existing section is kept as it was.
  EXPECT_EQ(text(RuleFile::TagCasting), "X: [price: integer!]\n");
  EXPECT_EQ(out.text().find("tags-casting-rules.lvb"), std::string::npos);
  // The rule maps but the matching rules are reloaded.
  EXPECT_TRUE(session.project_state.injection_rules.as_map().contains("X"));
  EXPECT_TRUE(session.project_state.grow_rules.as_map().contains("X"));
  EXPECT_TRUE(session.project_state.tag_casting_rules.as_map().contains("X"));
  // X is in the matching rules file by now, as checked above, but the session's map was not
  // refreshed from it.
  EXPECT_FALSE(session.project_state.tags_matching_rules.as_map().contains("X"));
  // Added again: every file has it, none is written.
  out.clear();
  // Lower-case x finds the section X, so names are compared without regard to case.
  EXPECT_FALSE(add_section_to_all_rules(session, Value::word("x")));
  EXPECT_EQ(out.text(), "");
}

TEST_F(RuleFiles, RemovingASectionRewritesEveryFileEvenWithoutIt) {
  write_text(paths.rule_file(RuleFile::Grow), "A: [] B: []\n");
  write_text(paths.rule_file(RuleFile::TagsMatching), "A: #(k: [\"a b\"])\n");
  EXPECT_TRUE(remove_section_from_all_rules(session, Value::word("a")));
  EXPECT_FALSE(rules(RuleFile::Grow).as_map().contains("A"));
  EXPECT_TRUE(rules(RuleFile::Grow).as_map().contains("B"));
  EXPECT_TRUE(rules(RuleFile::TagsMatching).as_map().empty());
  // Five lines for the five files other than the grow rules, four of which never held the section.
  // The name is printed as it was passed in, a, and not as the file spelled it.
  EXPECT_EQ(out.text(),
            "Rule added: complex-extract-rules.lvb section-name: a\n"
            "Rule added: db-constraints-rules.lvb section-name: a\n"
            "Rule added: injection-rules.lvb section-name: a\n"
            "Rule added: tags-casting-rules.lvb section-name: a\n"
            "Rule added: tags-matching-rules.lvb section-name: a\n");
}

TEST_F(RuleFiles, FillingASectionReplacesItsContent) {
  write_text(paths.rule_file(RuleFile::DbConstraints), "A: [old: [x]] B: [keep: [y]]\n");
  write_text(paths.rule_file(RuleFile::TagsMatching), "A: #(k: [\"a b\"])\n");
  Value content = read_as_block("orders: [id] lines: [id pos]").value;

  EXPECT_FALSE(db_constraints_rules_generator(session, "demo", Value::word("A"), content));
  EXPECT_FALSE(complex_extract_rules_generator(session, "demo", Value::word("A"), content));
  EXPECT_FALSE(base_rules_generator(session, "demo", Value::word("A")));

  Value filled = section(RuleFile::DbConstraints, "A");
  // equal ignores layout: it holds although the stored key lines carries a new-line mark that the
  // content passed in lacks. That is why the marks are checked one by one.
  EXPECT_TRUE(equal(filled, content));
  EXPECT_TRUE(filled.as_block().values()[0].new_line());
  EXPECT_TRUE(filled.as_block().values()[2].new_line());
  EXPECT_TRUE(section(RuleFile::DbConstraints, "B").is_block());
  // The complex-extract rules keep the content's own layout.
  EXPECT_FALSE(section(RuleFile::ComplexExtract, "A").as_block().values()[2].new_line());
  // The matching rules generator only empties the section.
  EXPECT_TRUE(section(RuleFile::TagsMatching, "A").as_map().empty());
  // The caller's content is not changed.
  EXPECT_FALSE(content.as_block().values()[2].new_line());
}

TEST_F(RuleFiles, InjectionRecipientsAreLaidOutOnePairPerLine) {
  Value content = read_as_block(
                      "enumerate-nodes: [] inject-tag-to-every-children: [] "
                      "injection-tag-and-recipients: [id: [lines] guid: [lines items]]")
                      .value;
  EXPECT_FALSE(injection_rules_generator(session, "demo", Value::word("S"), content));
  Value recipients = lookup(section(RuleFile::Injection, "S"), "injection-tag-and-recipients");
  ASSERT_TRUE(recipients.is_block());
  EXPECT_TRUE(recipients.as_block().values()[0].new_line());
  EXPECT_FALSE(recipients.as_block().values()[1].new_line());
  EXPECT_TRUE(recipients.as_block().values()[2].new_line());
}

TEST_F(RuleFiles, PreventOverwriteLeavesAnExistingSectionAndItsFileUntouched) {
  // The trailing comment is part of the test: comparing raw text shows that the file itself was
  // not rewritten, which comparing the parsed section would not.
  write_text(paths.rule_file(RuleFile::TagCasting), "A: [p: integer!] ; hand-written\n");
  EXPECT_FALSE(tag_casting_rules_generator(session, "demo", Value::word("A"), Value::empty_block(),
                                           {true, false}));
  EXPECT_EQ(text(RuleFile::TagCasting), "A: [p: integer!] ; hand-written\n");
  EXPECT_EQ(out.text(), "");
}

TEST_F(RuleFiles, TheGrowRulesGeneratorPrintsNothing) {
  EXPECT_FALSE(grow_rules_generator(session, "demo", Value::word("A"), Value::empty_block()));
  EXPECT_EQ(out.text(), "");
  EXPECT_TRUE(rules(RuleFile::Grow).as_map().contains("A"));
}

TEST_F(RuleFiles, AnUnreadableRuleFileIsNotWritten) {
  write_text(paths.rule_file(RuleFile::Grow), "A: [\n");
  // B is new and could be added, but writing the file back after a failed read would lose its
  // text, so the generator returns true and stops.
  EXPECT_TRUE(grow_rules_generator(session, "demo", Value::word("B"), Value::empty_block()));
  EXPECT_EQ(text(RuleFile::Grow), "A: [\n");
  EXPECT_NE(out.text().find("grow-rules.lvb"), std::string::npos) << out.text();
}

// Adds nothing to the fixture; the separate name makes gtest list the tests on saving as a suite
// of their own.
struct SavingTemplates : RuleFiles {};

TEST_F(SavingTemplates, EditedSubsectionIsNormalisedSavedAndReloaded) {
  write_text(paths.data_templates(), "orders: #( order: [id: none] ) other: #()\n");
  std::filesystem::create_directories(paths.ignores_folder());
  // The upper-case name has to count as the ignore file of section other, so that only orders gets
  // a new one.
  write_text(paths.ignores_folder() / "OTHER.txt", "[\"a\" \"b\"]\n");
  // The templates have to be in the session before a save, which starts from that map.
  EXPECT_FALSE(load_data_templates(session));
  // These two names choose the subsection that the edited text replaces.
  session.parser_state.section_name = Value::word("orders");
  session.parser_state.sub_section_name = Value::word("order");
  out.clear();

  // Normalising keeps the issue in id and the text in tag, and turns other plain values into none:
  // name loses "x" and the nested pos loses 1.
  EXPECT_TRUE(save_new_sections_struct_and_content(
      session, "id: #guid tag: \"Order\" name: \"x\" lines: [pos: 1 tag: \"Line\"]"));

  // The file reads back as the map that was saved.
  ReadResult reread = read_file(paths.data_templates());
  ASSERT_TRUE(reread.ok());
  ASSERT_TRUE(reread.value.is_map());
  Value order = lookup_path(reread.value, {Value::word("orders"), Value::word("order")});
  ASSERT_TRUE(order.is_map());
  EXPECT_TRUE(strict_equal(order.as_map().get("id"), Value::issue("guid")));
  EXPECT_TRUE(strict_equal(order.as_map().get("tag"), Value::string("Order")));
  // A none is written as the word none, which the reader keeps as a word.
  EXPECT_TRUE(strict_equal(order.as_map().get("name"), Value::word("none")));
  EXPECT_TRUE(strict_equal(lookup(order.as_map().get("lines"), "pos"), Value::word("none")));
  // Reloaded into the session.
  Value loaded = lookup_path(session.project_state.data_templates,
                             {Value::word("orders"), Value::word("order")});
  EXPECT_TRUE(equal(loaded, order));
  // Ignore files: created for sections without one (names compared in any case).
  const auto created = paths.ignore_file("orders");
  EXPECT_EQ(out.text(), "File created:  " + created.string() + "\n");
  EXPECT_EQ(read_text(created), "");
  EXPECT_EQ(read_text(paths.ignores_folder() / "OTHER.txt"), "[\"a\" \"b\"]\n");
}

TEST_F(SavingTemplates, TextThatDoesNotReadLeavesTheTemplateUnchanged) {
  write_text(paths.data_templates(), "orders: #( order: [id: none] )\n");
  EXPECT_FALSE(load_data_templates(session));
  session.parser_state.section_name = Value::word("orders");
  session.parser_state.sub_section_name = Value::word("order");
  out.clear();
  // The file is still written, with the template as it was.
  EXPECT_TRUE(save_new_sections_struct_and_content(session, "id: [unclosed"));
  // rfind with start 0 can match only at the very beginning, so this checks that the output starts
  // with the error mark.
  EXPECT_EQ(out.text().rfind("[ERROR] ", 0), 0u) << out.text();
  Value order = lookup_path(session.project_state.data_templates,
                            {Value::word("orders"), Value::word("order")});
  EXPECT_TRUE(equal(order, read_as_block("id: none").value));
}

TEST_F(SavingTemplates, DeletingASectionRemovesItsIgnoreFileAndRules) {
  write_text(paths.data_templates(), "A: #( a1: [x: none] ) B: #()\n");
  EXPECT_FALSE(load_data_templates(session));
  EXPECT_TRUE(add_section_to_all_rules_that_exists_in_data_templates(session));
  // Run for its side effect of creating the ignore files, which deletion is then expected to
  // remove.
  EXPECT_TRUE(save_new_sections_struct_and_content(session, ""));
  ASSERT_TRUE(std::filesystem::exists(paths.ignore_file("A")));

  EXPECT_TRUE(delete_section(session, Value::word("A")));
  EXPECT_FALSE(std::filesystem::exists(paths.ignore_file("A")));
  EXPECT_FALSE(session.project_state.data_templates.as_map().contains("A"));
  EXPECT_FALSE(rules(RuleFile::Grow).as_map().contains("A"));
  EXPECT_TRUE(rules(RuleFile::Grow).as_map().contains("B"));
}

TEST_F(SavingTemplates, AFileThatCannotBeWrittenSaysSoAndReportsNoWrite) {
  write_text(paths.data_templates(), "orders: #( order: [id: none] )\n");
  EXPECT_FALSE(load_data_templates(session));
  // A folder of that name stands where the file would go.
  session.project_state.data_templates_path = home.path() / "blocked";
  // The inner folder x makes blocked non-empty, so it can neither be opened for writing nor
  // deleted as an empty folder to make room.
  std::filesystem::create_directories(session.project_state.data_templates_path / "x");
  out.clear();
  EXPECT_FALSE(save_new_sections_struct_and_content(session, ""));
  EXPECT_EQ(out.text().rfind("[ERROR] ", 0), 0u) << out.text();
  // Deleting a subsection also has to write the templates to that path, so it fails for the same
  // reason.
  EXPECT_FALSE(delete_subsection(session, Value::word("orders"), Value::word("order")));
}

}  // namespace
}  // namespace lorvane
