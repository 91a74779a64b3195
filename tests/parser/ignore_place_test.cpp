#include <gtest/gtest.h>

#include "parser/parser_fixture.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

using testing::ParserCase;
using testing::ParserFixture;
using testing::write_text;

// A template of one number, with the chain "r odd" in the ignore file.
ParserCase number_with_odd_ignored() {
  ParserCase c;
  c.template_text = "number: none";
  c.matching = "number: [\"r number\"]";
  c.ignores = "[\"r\" \"odd\"]";
  return c;
}

// Without a window the ignore file's path is taken once per scan; the next scan must look for
// it again, here after the project changed between two files.
TEST(IgnorePlaceTest, EachScanFindsTheIgnoreFileOfTheCurrentProject) {
  ParserFixture f(number_with_odd_ignored());
  ASSERT_EQ(f.session.ui, nullptr);
  EXPECT_FALSE(f.parse("<r><number>1</number><odd>1</odd></r>", "a.xml"));
  EXPECT_TRUE(f.session.parser_state.unknown_tag_list.empty());

  const auto other = f.dir.path() / "projects" / "other" / "ignores";
  std::filesystem::create_directories(other);
  write_text(other / "notice.txt", "[\"r\" \"even\"]");
  f.session.project_state.project_name = "other";
  EXPECT_FALSE(f.parse("<r><number>2</number><odd>2</odd><even>2</even></r>", "b.xml"));
  EXPECT_EQ(f.session.parser_state.unknown_tag_list, (std::vector<std::string>{"[\"r\" \"odd\"]"}));
}

// A scan without a window keeps the ignore file's state to its end; the next scan looks at the
// file again, however soon it starts: an edit made between two files takes effect at the second.
TEST(IgnorePlaceTest, AnEditBetweenTwoScansTakesEffectAtTheSecond) {
  ParserFixture f(number_with_odd_ignored());
  ASSERT_EQ(f.session.ui, nullptr);
  EXPECT_FALSE(f.parse("<r><number>1</number><odd>1</odd><even>1</even></r>", "a.xml"));
  EXPECT_EQ(f.session.parser_state.unknown_tag_list,
            (std::vector<std::string>{"[\"r\" \"even\"]"}));

  write_text(f.dir.path() / "projects" / "demo" / "ignores" / "notice.txt",
             "[\"r\" \"odd\"] [\"r\" \"even\"]");
  f.session.parser_state.unknown_tag_list.clear();
  EXPECT_FALSE(f.parse("<r><number>2</number><odd>2</odd><even>2</even></r>", "b.xml"));
  EXPECT_TRUE(f.session.parser_state.unknown_tag_list.empty());
}

// Chains of non-ASCII names, and of a name that is not valid UTF-8, keyed through the chain's
// nodes: the rule and the ignore entry match whatever the letter case, met once or again, and
// what is neither is recorded once.
TEST(IgnorePlaceTest, NonAsciiChainsMatchAndAreIgnoredLetterCaseAside) {
  ParserCase c;
  c.template_text = "number: none price: none";
  c.matching = "number: [\"заявка номер\"] price: [\"ЗАЯВКА ЦЕНА\"]";
  c.ignores = "[\"Заявка\" \"Лот\"] [\"заявка\" \"x\xC3\"]";
  ParserFixture f(c);
  const std::string xml =
      "<Заявка><Номер>7</Номер><лот>a</лот><ЛОТ>b</ЛОТ><x\xC3>c</x\xC3><X\xC3>d</X\xC3>"
      "<Срок>e</Срок><срок>f</срок><Цена>9</Цена></Заявка>";
  EXPECT_FALSE(f.parse(xml));
  EXPECT_TRUE(equal(lookup(f.session.data, "number"), Value::string("7"))) << f.data_text();
  EXPECT_TRUE(equal(lookup(f.session.data, "price"), Value::string("9"))) << f.data_text();
  // The ignore file folds each name: "X\xC3" is listed as "x\xC3"; "Срок" is not listed.
  EXPECT_EQ(f.session.parser_state.unknown_tag_list,
            (std::vector<std::string>{"[\"Заявка\" \"Срок\"]", "[\"Заявка\" \"срок\"]"}));
}

}  // namespace
}  // namespace lorvane
