/*
 * Exercises moving tag chains out of the session's unknown list, either into the matching rules
 * under a chosen key or into a section's ignore file. A parse, or a direct assignment, fills the
 * list; each successful move takes its entry out, so later positions shift down. The results are
 * read back both from the session and from the files in the project folder. The last test edits
 * the ignore entries as a list and saves them again.
 */
#include "parser/chain_maintenance.h"

#include <gtest/gtest.h>

#include "parser/dispatch.h"
#include "parser/parser_fixture.h"
#include "project/project_paths.h"

namespace lorvane::testing {
namespace {

ParserCase lot_case() {
  ParserCase c;
  c.template_text = "lot: [~price: none]";
  c.matching = "other: [\"x\"]";
  c.grow = "lot: [\"lot\"]";
  return c;
}

TEST(ChainMaintenanceTest, AddingChainsToRules) {
  ParserFixture f(lot_case());
  EXPECT_FALSE(f.parse("<export><lot><price>5</price><cost>6</cost></lot></export>"));
  // Neither price nor cost has a matching rule in this case, so the one lot leaves two chains.
  ASSERT_EQ(f.session.parser_state.unknown_tag_list.size(), 2u);

  // Preconditions: a key longer than one character and a selection.
  EXPECT_FALSE(add_tag_chain_to_rules(f.session, " p ", 1));
  EXPECT_FALSE(add_tag_chain_to_rules(f.session, "price", std::nullopt));
  // Selections count from 1, so 3 is just past the two entries.
  EXPECT_FALSE(add_tag_chain_to_rules(f.session, "price", 3));

  EXPECT_TRUE(add_tag_chain_to_rules(f.session, "~price", 1));
  // Position 1 again: the first addition removed its entry and cost moved up. The leading ~ or -
  // is not part of the stored key, so both chains gather under price.
  EXPECT_TRUE(add_tag_chain_to_rules(f.session, "-price", 1));
  EXPECT_TRUE(f.session.parser_state.unknown_tag_list.empty());

  const std::string saved = read_text(f.project_folder / "rules" / "tags-matching-rules.lvb");
  const ReadResult r = read(saved);
  ASSERT_TRUE(r.ok()) << saved;
  const Value rules = map_from_pairs(r.value);
  const Value chains = lookup(lookup(rules, "notice"), "price");
  ASSERT_TRUE(chains.is_block()) << saved;
  EXPECT_EQ(write(chains), "[\n    \"export lot price\"\n    \"export lot cost\"\n]") << saved;

  // Prepared after both additions, so that the checks below see the new chains.
  prepare_rule_lookup(f.session);
  for (const char* chain : {"export lot price", "export lot cost"}) {
    std::vector<std::string> stack;
    std::string name;
    // The added blank ends the last name; without it "price" would stay in name and never reach
    // the stack.
    for (const char ch : std::string(chain) + " ") {
      if (ch == ' ') {
        stack.push_back(name);
        name.clear();
      } else {
        name += ch;
      }
    }
    EXPECT_EQ(form(check_if_section_rule_have_tag_tree(f.session, Value::word("notice"), stack)),
              "price");
  }
}

TEST(ChainMaintenanceTest, AddingAChainToAnEmptyRulesMap) {
  ParserFixture f(lot_case());
  f.session.parser_state.unknown_tag_list = {"[\"a\" \"b\"]"};
  // With no sections at all, the addition has to create the notice entry itself.
  f.session.project_state.tags_matching_rules = Value::empty_map();
  EXPECT_TRUE(add_tag_chain_to_rules(f.session, "bb", 1));
  EXPECT_NE(f.out.text().find("Chain was added to tags-matching-rules: a b\n"), std::string::npos);
  EXPECT_EQ(form(lookup(lookup(f.session.project_state.tags_matching_rules, "notice"), "bb")),
            "a b");
}

TEST(ChainMaintenanceTest, IgnoringChains) {
  ParserFixture f(lot_case());
  f.session.parser_state.unknown_tag_list = {"[\"r\" \"a\"]", "[\"r\" \"b\"]"};
  add_chain_to_ignore(f.session, 2);
  EXPECT_EQ(read_text(f.project_folder / "ignores" / "notice.txt"), "[\"r\" \"b\"]\n");
  EXPECT_EQ(f.session.parser_state.unknown_tag_list, std::vector<std::string>{"[\"r\" \"a\"]"});
  add_chain_to_ignore(f.session, 5);  // beyond the end: nothing
  EXPECT_EQ(f.session.parser_state.unknown_tag_list.size(), 1u);

  std::filesystem::remove(f.project_folder / "ignores" / "notice.txt");
  f.out.clear();
  // A missing ignore file is reported, yet the chain is still written to a new one.
  add_chain_to_ignore(f.session, 1);
  EXPECT_NE(f.out.text().find("[ERROR] full path for ignore file do not exists:"),
            std::string::npos);
  EXPECT_EQ(read_text(f.project_folder / "ignores" / "notice.txt"), "[\"r\" \"a\"]\n");

  f.session.project_state.project_name.reset();
  // The next check compares the whole output, so earlier messages must go.
  f.out.clear();
  add_chain_to_ignore(f.session, 1);
  EXPECT_EQ(f.out.text(),
            "add-chain-to-ignore\nCalling add-chain-to-ignore. Project not openned\n");
}

TEST(ChainMaintenanceTest, IgnoreEditorRoundTrip) {
  ParserCase c = lot_case();
  c.ignores = "[\"r\" \"a\"]\n[\"r\" \"b\" \"c\"]\n";
  ParserFixture f(c);
  f.session.parser_state.alias_section_name = Value::word("notice");
  auto entries = load_ignores_to_text_list_for_selected_section(f.session);
  EXPECT_EQ(entries, (std::vector<std::string>{"[\"r\" \"a\"]", "[\"r\" \"b\" \"c\"]"}));
  entries.erase(entries.begin());
  // False comes back even though the save took effect, as the reload below shows.
  EXPECT_FALSE(save_changed_ignores_files(f.session, entries));
  EXPECT_EQ(load_ignores_to_text_list_for_selected_section(f.session), entries);
  // A single-line file holds one entry.
  EXPECT_EQ(read_text(f.project_folder / "ignores" / "notice.txt"), "[\"r\" \"b\" \"c\"]\n");
  EXPECT_EQ(copy_ignore_chain_as_string(f.session, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace lorvane::testing
