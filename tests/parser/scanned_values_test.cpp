// Scanned texts on their way into `data`: cleaned, cast and placed the same whether the text is
// clean already or not, whether its key is cast or not, and whatever its length.
#include <gtest/gtest.h>

#include "parser/parser_fixture.h"

namespace lorvane::testing {
namespace {

TEST(ScannedValuesTest, CleanedCastAndPlaced) {
  ParserCase c;
  c.template_text = "t: none n: none f: none";
  c.matching = "t: [\"r t\"] n: [\"r n\"] f: [\"r f\"]";
  c.casting = "integer-list: [[to-integer to-float] [n]] float-list: [[to-float] [f]]";
  c.ignores = "";
  struct Case {
    const char* xml;
    const char* data;
    const char* console;  // a line the console must hold, or empty
  };
  const Case cases[] = {
      {"<r><t>a clean text longer than sixteen bytes</t></r>",
       "t: \"a clean text longer than sixteen bytes\"\nn: none\nf: none", ""},
      {"<r><t>short</t></r>", "t: \"short\"\nn: none\nf: none", ""},
      {"<r><t>two  blanks and &quot;quotes&quot; inside a long text </t></r>",
       "t: \"two blanks and ^\"quotes^\" inside a long text\"\nn: none\nf: none", ""},
      {"<r><n>42</n><f>1.5</f></r>", "t: none\nn: 42\nf: 1.5", ""},
      {"<r><n>42 </n></r>", "t: none\nn: 42\nf: none", ""},
      {"<r><n>forty-two</n></r>", "t: none\nn: none\nf: none", "[ERROR] During casting:"},
  };
  for (const Case& k : cases) {
    ParserFixture f(c);
    EXPECT_EQ(f.parse(k.xml), std::nullopt) << k.xml;
    EXPECT_EQ(f.data_text(), k.data) << k.xml;
    if (*k.console) {
      EXPECT_NE(f.out.text().find(k.console), std::string::npos) << f.out.text();
    }
  }
}

}  // namespace
}  // namespace lorvane::testing
