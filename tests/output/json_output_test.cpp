#include "output/json_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "output/output_session.h"

namespace lorvane {
namespace {

using testing::OutputSession;

struct JsonCase {
  const char* name;
  const char* data;  // the document in notation
  const char* json;  // compact
};

class JsonMapping : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonMapping, FollowsTheValueAndListNodeRules) {
  const ReadResult read = read_as_block(GetParam().data);
  ASSERT_TRUE(read.ok());
  const std::string before = write(read.value);
  EXPECT_EQ(transform_data_block_to_json_ready(read.value).dump(), GetParam().json);
  EXPECT_EQ(write(read.value), before);  // the document is not changed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonMapping,
    ::testing::Values(
        JsonCase{"Empty", "", "{}"},
        JsonCase{"ListOfValueNodes", R"(id: "A-7" items: [item: [qty: 5] item: [qty: none]])",
                 R"({"id":"A-7","items":[{"qty":5},{"qty":null}]})"},
        JsonCase{"ListInsideList", "a: [b: [c: [x: 1]] b: []]", R"({"a":[[{"x":1}],[]]})"},
        JsonCase{"ValueNodeUnderRootIsLeftOut", "id: 1 head: [x: 1] list: []",
                 R"({"id":1,"list":[]})"},
        JsonCase{"ValueNodeInsideValueNodeIsLeftOut",
                 "l: [v: [a: 1 inner: [b: 2] more: [w: [c: 3]]]]",
                 R"({"l":[{"a":1,"more":[{"c":3}]}]})"},
        JsonCase{
            "Scalars",
            R"(n: none w: none t: true f: false i: -3 x: 2.5 s: "q^"u" d: 2025-03-05 g: #guid)",
            R"({"n":null,"w":null,"t":true,"f":false,"i":-3,"x":2.5,"s":"q\"u","d":"2025-03-05","g":"guid"})"},
        JsonCase{"RepeatedNameKeepsFirstPlaceAndLastValue", "a: 1 b: 2 a: 3", R"({"a":3,"b":2})"}),
    [](const auto& test_case) { return test_case.param.name; });

// The text written straight from the tree must be what the JSON value of the document dumps,
// indented and compact, including the cases where the writer cannot take its fast paths.
Value member_list(std::vector<Value> values) {
  return Value::block(std::move(values));
}

std::vector<std::pair<std::string, Value>> writer_documents() {
  std::vector<std::pair<std::string, Value>> documents;
  const auto parsed = [&](const char* name, const char* text) {
    const ReadResult read = read_as_block(text);
    EXPECT_TRUE(read.ok()) << name;
    documents.emplace_back(name, read.value);
  };
  parsed("Empty", "");
  parsed("Nested", R"(id: "A-7" items: [item: [qty: 5 sub: [x: [y: 1]]] item: [qty: none]])");
  parsed("EmptyListsAndListsOfLists", "a: [] b: [c: [] d: [e: [x: 1]]]");
  parsed(
      "ScalarKinds",
      R"(n: none w: NONE t: True f: false i: -2147483648 x: 2.5 s: "q^"u\" d: 2025-03-05/10:30 g: #guid c: #"x" fl: %file.txt)");
  parsed("Floats", "a: 0.1 b: 1e20 c: 1.0 d: -0.0 e: 3e-7 f: 123456789012.5 g: 1e300");
  parsed("RepeatedNames",
         "a: 1 l: [v: [q: 1]] a: [v: [q: 2]] l: 3 n: [m: [k: 1]] n: [k: 2] a: 4 A: 5");
  // More members than the writer searches one by one before it hashes them.
  std::string many;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 40; ++k)
      many += "k" + std::to_string(k) + ": " + std::to_string(round) + " ";
  }
  parsed("ManyRepeatedNames", ("m: [v: [" + many + "]] " + many).c_str());
  // Deeper than the indents the writer keeps ready.
  std::string deep = "x: 1";
  for (int level = 0; level < 30; ++level) deep = "n: 2 l: [i: [" + deep + "] i: [y: 3]]";
  parsed("DeeplyNested", deep.c_str());
  documents.emplace_back(
      "ControlsQuotesAndBadText",
      member_list({Value::set_word("ctl"), Value::string("a\x01\x1f\x7f\b\f\n\r\t\"\\/"),
                   Value::set_word("bad"), Value::string("x\xff\xe2\x82y\xed\xa0\x80z\xf0\x9f"),
                   Value::set_word("nul"), Value::string(std::string("a\0b", 3)),
                   Value::set_word("utf8"), Value::string("Казань €𝄞")}));
  // An escape after a clean run of every length around the eight bytes the writer passes at a
  // time, and a text with none.
  std::vector<Value> runs;
  for (int length = 0; length <= 17; ++length) {
    for (const char* escape : {"\"", "\\", "\n", "\x01", "\x1f"}) {
      runs.push_back(Value::set_word("r" + std::to_string(runs.size() / 2)));
      runs.push_back(Value::string(std::string(length, 'x') + escape + "yyyyyyyyy"));
    }
  }
  runs.push_back(Value::set_word("clean"));
  runs.push_back(Value::string("a clean text of more than sixteen bytes"));
  documents.emplace_back("EscapesAfterCleanRuns", member_list(std::move(runs)));
  // More word keys than the writer keeps written names for, in rows that name them again, and
  // word keys whose spelling needs an escape or a replacement.
  std::vector<Value> row;
  for (int k = 0; k < 600; ++k) {
    row.push_back(Value::set_word("key" + std::to_string(k)));
    row.push_back(Value::integer(k));
  }
  for (const char* odd : {"q\"uo\\te", "bad\xff", "tab\t"}) {
    row.push_back(Value::set_word(odd));
    row.push_back(Value::string(odd));
  }
  documents.emplace_back("ManyWordKeysAgain",
                         member_list({Value::set_word("rows"),
                                      member_list({Value::set_word("row"), member_list(row),
                                                   Value::set_word("row"), member_list(row)})}));
  // Keys that are not words, and a key with a NUL and one with a broken sequence.
  Value map = Value::empty_map();
  map.as_map().put(Value::string("text key"), Value::integer(1));
  map.as_map().put(Value::integer(7), Value::string("seven"));
  map.as_map().put(Value::string(std::string("k\0ey", 4)), Value::integer(2));
  map.as_map().put(Value::string("k\xc3"), Value::integer(3));
  map.as_map().put(Value::word("list"), member_list({Value::set_word("row"), member_list({})}));
  documents.emplace_back("MapWithOddKeys", map);
  documents.emplace_back("NotFinite",
                         member_list({Value::set_word("nan"), Value::number(std::nan("")),
                                      Value::set_word("inf"), Value::number(-HUGE_VAL)}));
  return documents;
}

TEST(JsonOutput, WrittenTextEqualsTheDumpOfTheJsonValue) {
  for (const auto& [name, document] : writer_documents()) {
    const auto model = transform_data_block_to_json_ready(document);
    for (const int indent : {3, -1}) {
      EXPECT_EQ(json_text(document, indent),
                model.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
          << name << " indent " << indent;
    }
  }
}

TEST(JsonOutput, IndentsByThreeSpaces) {
  OutputSession out;
  out.session.data = read_as_block(R"(id: 1 items: [item: [q: 2]])").value;
  ASSERT_EQ(convert_data_to_json(out.session), std::nullopt);
  EXPECT_EQ(out.session.json_data,
            "{\n   \"id\": 1,\n   \"items\": [\n      {\n         \"q\": 2\n      }\n   ]\n}");
  EXPECT_EQ(out.console(), "convert-data-to-JSON\n");
}

TEST(JsonOutput, InvalidUtf8IsReplacedNotFatal) {
  OutputSession out;
  out.session.data = Value::block({Value::set_word("s"), Value::string("a\xff"
                                                                       "b")});
  ASSERT_EQ(convert_data_to_json(out.session), std::nullopt);
  EXPECT_NE(out.session.json_data.find("a\xEF\xBF\xBD"
                                       "b"),
            std::string::npos);
}

TEST(JsonOutput, AnEmptyDocumentGivesBracesAndAnError) {
  OutputSession out;
  const MaybeError result = convert_data_to_json(out.session);
  EXPECT_EQ(out.session.json_data, "{}");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message(), "Error-Data-Is-Empty");
}

}  // namespace
}  // namespace lorvane
