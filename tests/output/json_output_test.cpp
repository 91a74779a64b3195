#include "output/json_output.h"

#include <gtest/gtest.h>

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
