#include "parser/text_encoding.h"

#include <gtest/gtest.h>

#include "parser/parser_fixture.h"
#include "store/utf8_text.h"

namespace lorvane::testing {
namespace {

// The text in UTF-16 (or UTF-32) units, with a byte order mark when asked.
std::string in_units(std::string_view utf8, std::size_t unit, bool big_endian, bool mark) {
  std::string out;
  const auto put = [&](char32_t c) {
    for (std::size_t i = 0; i < unit; ++i) {
      const std::size_t shift = 8 * (big_endian ? unit - 1 - i : i);
      out += static_cast<char>((c >> shift) & 0xFF);
    }
  };
  if (mark) put(0xFEFF);
  for (std::size_t pos = 0; pos < utf8.size();) put(decode_utf8(utf8, pos));
  return out;
}

struct EncodingCase {
  const char* name;
  std::string bytes;
  const char* number;  // the value the document's <number> must give
};

const std::string kDocument = "<r><number>Заявка №1</number><lot><price>5</price></lot></r>";

std::vector<EncodingCase> encoding_cases() {
  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + kDocument;
  return {
      {"UTF-8 without a declaration", kDocument, "Заявка №1"},
      {"UTF-8 with its byte order mark", "\xEF\xBB\xBF" + kDocument, "Заявка №1"},
      {"UTF-16LE with its mark", in_units(declared, 2, false, true), "Заявка №1"},
      {"UTF-16BE with its mark", in_units(declared, 2, true, true), "Заявка №1"},
      {"UTF-16LE without a mark", in_units(declared, 2, false, false), "Заявка №1"},
      {"UTF-32LE with its mark", in_units(kDocument, 4, false, true), "Заявка №1"},
      // "Заявка №1" in windows-1251 and in KOI8-R.
      {"windows-1251 declared",
       "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r><number>\xC7\xE0\xFF\xE2\xEA\xE0 "
       "\xB9"
       "1</number></r>",
       "Заявка №1"},
      {"KOI8-R declared in single quotes",
       "<?xml version='1.0' encoding='KOI8-R' ?><r><number>\xFA\xC1\xD1\xD7\xCB\xC1 1</number></r>",
       "Заявка 1"},
      // A byte windows-1251 leaves undefined becomes U+FFFD; the rest is kept.
      {"an undefined byte",
       "<?xml version=\"1.0\" encoding=\"cp1251\"?><r><number>a\x98z</number></r>",
       "a\xEF\xBF\xBDz"},
      // A document that says UTF-8 (or nothing) is taken byte for byte, as before.
      {"UTF-8 declared with a stray byte",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><r><number>a\xC3z</number></r>", "a\xC3z"},
      {"a declaration naming UTF-16 over ASCII bytes",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><number>N-1</number></r>", "N-1"},
  };
}

ParserCase numbers_case() {
  ParserCase c;
  c.template_text = "number: none lot: [price: none]";
  c.matching = "number: [\"r number\"] price: [\"r lot price\"]";
  c.grow = "lot: [\"lot\"]";
  return c;
}

TEST(TextEncodingTest, ValuesOfEveryEncodingArriveAsUtf8) {
  for (const EncodingCase& c : encoding_cases()) {
    ParserFixture f(numbers_case());
    EXPECT_FALSE(f.parse(c.bytes)) << c.name;
    const Value number = lookup(f.session.data, "number");
    ASSERT_TRUE(number.is_string()) << c.name << ": " << f.data_text();
    EXPECT_EQ(number.as_string(), c.number) << c.name;
  }
}

TEST(TextEncodingTest, AnEncodingTheConverterDoesNotKnowFailsTheParseOnce) {
  ParserFixture f(numbers_case());
  const MaybeError error =
      f.parse("<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><r><number>1</number></r>");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Unknown encoding: x-no-such-code");
  EXPECT_TRUE(lookup(f.session.data, "number").is_none()) << f.data_text();
  EXPECT_EQ(f.out.text().find("Reading:"), std::string::npos) << f.out.text();
  // The one line that says why (the one-shot conversion prints nothing else about it).
  const std::string line = "[ERROR] Unknown encoding: x-no-such-code";
  const std::string printed = f.out.text();
  const auto at = printed.find(line);
  EXPECT_NE(at, std::string::npos) << printed;
  EXPECT_EQ(printed.find(line, at + 1), std::string::npos) << printed;

  // The same through the reading alone (a detection of its own, the window).
  std::string text = "<?xml encoding=\"x-no-such-code\"?><r/>";
  const std::string before = text;
  EXPECT_EQ(convert_to_utf8(text), "Unknown encoding: x-no-such-code");
  EXPECT_EQ(text, before);
}

TEST(TextEncodingTest, ATruncatedUnitEndsInAReplacement) {
  std::string text = in_units("<r>ab</r>", 2, false, true);
  text.pop_back();  // half of the last unit
  EXPECT_FALSE(convert_to_utf8(text));
  EXPECT_EQ(text, "<r>ab</r\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lorvane::testing
