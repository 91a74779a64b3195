#include "output/outgoing_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "output/json_output.h"
#include "output/sql_output.h"
#include "output/sql_text.h"
#include "output_session.h"
#include "store/notation.h"

namespace lorvane {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string json_replaced(const std::string& text) {
  const std::string dumped = nlohmann::ordered_json(text).dump(
      -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return dumped.substr(1, dumped.size() - 2);  // without the quotes
}

TEST(OutgoingText, IllFormedSequencesAreReplacedAsTheJsonWriterReplacesThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x80", kFffd},  // a lone continuation byte
      {"a\xBF\xBF"
       "b",
       "a" + kFffd + kFffd + "b"},  // one each
      {"\xC0\xAF", kFffd + kFffd},  // an overlong "/"
      {"\xC1\xBF", kFffd + kFffd},
      {"\xE0\x80\x80", kFffd + kFffd + kFffd},              // overlong, three bytes
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // a surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // beyond U+10FFFF
      {"\xF5\x80", kFffd + kFffd},
      {"\xE2\x82"
       "A",
       kFffd + "A"},                   // cut short: one for the beginning
      {"x\xF0\x9F\x98", "x" + kFffd},  // cut short at the end
      {"\xF0\x9F\x98\xE2\x82\xAC", kFffd + "\xE2\x82\xAC"},
      {"0123456789abcdef\xFF"
       "0123456789",
       "0123456789abcdef" + kFffd + "0123456789"},
      // Inside and at the end of a run of letters of another script.
      {"заказ\xFFзаказ", "заказ" + kFffd + "заказ"},
      {"жж\xD0", "жж" + kFffd},
      {"жж\x80ж", "жж" + kFffd + "ж"},
      {"жж\xD0"
       "Aж",
       "жж" + kFffd + "Aж"},                 // a two-byte lead before an ASCII letter
      {"ж\xD0\xD0\x96", "ж" + kFffd + "Ж"},  // and before another lead
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_FALSE(is_outgoing_text(text));
    EXPECT_EQ(mended_text(text), expected);
    EXPECT_EQ(json_replaced(text), expected);
    EXPECT_TRUE(is_outgoing_text(mended_text(text)));
  }
}

TEST(OutgoingText, WellFormedTextIsKeptAndNulIsReplaced) {
  for (const std::string text : {"", "plain text of some length", "заказ €5 😀", "\x7F\x01",
                                 "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
    EXPECT_TRUE(is_outgoing_text(text)) << text;
    EXPECT_EQ(mended_text(text), text);
  }
  const std::pair<std::string, std::string> nul_cases[] = {
      {std::string("a\0b", 3), "a" + kFffd + "b"},
      {std::string("\0", 1), kFffd},
      {std::string("0123456789ab\0", 13), "0123456789ab" + kFffd},  // past the first 8 bytes
  };
  for (const auto& [text, expected] : nul_cases) {
    EXPECT_FALSE(is_outgoing_text(text));
    EXPECT_EQ(mended_text(text), expected);
  }
}

// The check of long texts proves blocks of ASCII and two-byte letters at once: on texts made of
// such letters with, now and then, a longer sequence, a NUL or an ill-formed byte at any place,
// it answers as the byte-wise mending does (a text needs none exactly when it is kept).
TEST(OutgoingText, BlockCheckAnswersAsTheMending) {
  const std::vector<std::string> common = {"a", " ", "\xD0\x96", "\xD1\x8F", "\xC3\xA9"};
  const std::vector<std::string> rare = {
      "\xE2\x82\xAC",       "\xF0\x9F\x98\x80", "\xFF",         "\x80",         "\xD0",
      std::string("\0", 1), "\xC1\x81",         "\xED\xA0\x80", "\xE0\x80\x80", "\xDF"};
  std::mt19937 random(7);
  int kept = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int pieces = static_cast<int>(random() % 48);
    for (int i = 0; i < pieces; ++i) {
      text += random() % 40 == 0 ? rare[random() % rare.size()] : common[random() % common.size()];
    }
    const bool needs_none = mended_text(text) == text;
    kept += needs_none ? 1 : 0;
    ASSERT_EQ(is_outgoing_text(text), needs_none) << ::testing::PrintToString(text);
  }
  EXPECT_GT(kept, 1000);
  EXPECT_LT(kept, 19000);
}

TEST(OutgoingText, QuotedSqlTextHoldsNoNulAndNoIllFormedByte) {
  EXPECT_EQ(sql_literal(Value::string(std::string("a\0'b", 4))), "'a" + kFffd + "''b'");
  EXPECT_EQ(sql_literal(Value::string("x\xFFy")), "'x" + kFffd + "y'");
  EXPECT_EQ(sql_literal(Value::file(std::string("p\0", 2))), "'p" + kFffd + "'");
  EXPECT_EQ(sql_column_name(std::string("c\0\"", 3)), "\"c" + kFffd + "\"\"\"");
  EXPECT_EQ(sql_table_name("t\xFF"), "\"t" + kFffd + "\"");
}

// Quotes and unsafe bytes on both sides of the eight-byte steps of the scan.
const std::vector<std::string>& quoting_cases() {
  static const std::vector<std::string> texts = {
      "",
      "'",
      "''",
      "plain ascii text longer than eight",
      "12345678'",
      "1234567'8",
      "'12345678'12345678'",
      "Казань 'центр' €",
      "abcdefg\xd0'",
      "abcdefgh\xff'x'",
      "x'\xe2\x82'y",
      std::string("'a\0b'12345678\0", 14),
      "\"double\" and 'single'",
      "\xf0\x9f\x98\x80'\xed\xa0\x80'",
      "заказ\xffзаказ'",
      "жж'жж\xd0",
  };
  return texts;
}

// The text mended, between quotes, each quote inside doubled.
std::string mended_and_doubled(const std::string& text, char quote) {
  std::string expected(1, quote);
  for (const char c : mended_text(text)) {
    expected += c;
    if (c == quote) expected += c;
  }
  expected += quote;
  return expected;
}

TEST(OutgoingText, QuotingInOnePassEqualsMendingThenDoubling) {
  for (const char quote : {'\'', '"'}) {
    for (const std::string& text : quoting_cases()) {
      std::string out = "kept>";
      append_quoted_outgoing(out, text, quote);
      EXPECT_EQ(out, "kept>" + mended_and_doubled(text, quote)) << text << " quote " << quote;
    }
  }
}

// A text the mending found clean (or made clean) is quoted without a second look; the finding
// goes with copies and is dropped when the text changes.
TEST(OutgoingText, TextsFoundCleanAreQuotedAsBeforeAndAChangedOneIsLookedAtAgain) {
  for (const std::string& text : quoting_cases()) {
    Value document = Value::block({Value::set_word("k"), Value::string(text)});
    mend_document_text(document);
    const Value& mended = document.as_block().values()[1];
    ASSERT_TRUE(mended.known_outgoing_text()) << text;
    std::string out;
    append_sql_literal(out, mended);
    EXPECT_EQ(out, mended_and_doubled(text, '\'')) << text;
  }
  Value found = Value::block({Value::set_word("k"), Value::string("it's")});
  mend_document_text(found);
  const Value copied = found.as_block().values()[1];
  EXPECT_TRUE(copied.known_outgoing_text());
  EXPECT_FALSE(Value::string("it's").known_outgoing_text());
  Value changed = copied;
  changed.as_string() += std::string("\0'", 2);
  EXPECT_FALSE(changed.known_outgoing_text());
  std::string out;
  append_sql_literal(out, changed);
  EXPECT_EQ(out, "'it''s" + kFffd + "'''");
}

TEST(OutgoingText, DocumentsAreMendedAtEveryDepthAndTheKeysNamedOnce) {
  ReadResult read = read_as_block(
      "id: 1 name: \"ok\" lines: [line: [note: \"n1\" code: \"c\"] line: [note: \"n2\"]]");
  ASSERT_TRUE(read.ok());
  Value document = read.value;
  Value& lines = document.as_block().values()[5];
  Value& first = lines.as_block().values()[1];
  Value& second = lines.as_block().values()[3];
  const Value shared = Value::string(std::string("n\0", 2));
  first.as_block().values()[1] = shared;
  first.as_block().values()[3] = Value::string("c\xC0");
  second.as_block().values()[1] = shared;
  Value map = Value::empty_map();
  map.as_map().put("extra", Value::string(std::string("e\0", 2)).with_new_line());
  document.as_block().values().push_back(Value::set_word("more"));
  document.as_block().values().push_back(map);

  EXPECT_EQ(mend_document_text(document), (std::vector<std::string>{"note", "code", "extra"}));
  EXPECT_EQ(first.as_block().values()[1].as_string(), "n" + kFffd);
  EXPECT_EQ(second.as_block().values()[1].as_string(), "n" + kFffd);
  EXPECT_EQ(first.as_block().values()[3].as_string(), "c" + kFffd);
  EXPECT_EQ(map.as_map().get("extra").as_string(), "e" + kFffd);
  EXPECT_TRUE(map.as_map().find("extra")->new_line());
  // A string value shared with another tree (such as the template) is replaced, not changed.
  EXPECT_EQ(shared.as_string(), std::string("n\0", 2));
  EXPECT_EQ(form(document.as_block().values()[3]), "ok");
  EXPECT_TRUE(mend_document_text(document).empty());
}

TEST(OutgoingText, EachOutputMendsTheDocumentAndWarnsOnce) {
  const std::string warning = "[WARNING] NUL or invalid UTF-8 replaced by U+FFFD in key: name\n";
  for (const bool json : {true, false}) {
    SCOPED_TRACE(json ? "json" : "sql");
    testing::OutputSession out(
        "section: s sub-section: people template: [id: none name: none] data: [id: 1 name: "
        "\"x\"]");
    out.session.data.as_block().values()[3] = Value::string(std::string("a\0b", 3));
    ASSERT_FALSE(json ? convert_data_to_json(out.session)
                      : data_to_sql(out.session, SqlMode::PlainText));
    const std::string& text = json ? out.session.json_data : out.session.full_plain_text_sql;
    EXPECT_NE(text.find("a" + kFffd + "b"), std::string::npos) << text;
    EXPECT_EQ(text.find("\\u0000"), std::string::npos) << text;
    EXPECT_EQ(out.console().find(warning), out.console().rfind(warning)) << out.console();
    EXPECT_NE(out.console().find(warning), std::string::npos) << out.console();
  }
}

}  // namespace
}  // namespace lorvane
