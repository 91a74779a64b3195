#include "parser/acceptor.h"

#include <gtest/gtest.h>

#include "store/notation.h"

namespace lorvane {
namespace {

struct AcceptorCase {
  const char* body;
  const char* input;   // a text input
  const char* result;  // the result in the notation, or "none" for nothing
};

const AcceptorCase kCases[] = {
    {"copy/part tag-value 2", "77-0001", "\"77\""},
    {"to-integer first split tag-value \"-\"", "2024-05-01", "2024"},
    {"skip tag-value 3", "абвгд", "\"гд\""},
    {"copy/part tag-value 2", "абвгд", "\"аб\""},
    {"length? tag-value", "Цена", "4"},
    {"find tag-value \"EUR\"", "12 eur net", "\"eur net\""},
    {"find/tail tag-value \"-\"", "a-b-c", "\"b-c\""},
    {"find tag-value \"x\"", "abc", "none"},
    {"trim tag-value", "  a b  ", "\"a b\""},
    {"trim/all tag-value", " a b ", "\"ab\""},
    {"trim/head tag-value", " a ", "\"a \""},
    {"uppercase tag-value", "ооо ромашка", "\"ООО РОМАШКА\""},
    {"lowercase tag-value", "ABC", "\"abc\""},
    {"replace tag-value \",\" \".\"", "1,5,6", "\"1.5,6\""},
    {"replace/all tag-value \",\" \".\"", "1,5,6", "\"1.5.6\""},
    {"rejoin [\"<\" tag-value \">\" 1 + 1]", "x", "\"<x>2\""},
    {"join tag-value \"!\"", "x", "\"x!\""},
    {"reverse tag-value", "abc", "\"cba\""},
    {"last split tag-value \" \"", "a b c", "\"c\""},
    {"pick split tag-value \" \" 2", "a b c", "\"b\""},
    {"second tag-value", "xyz", "\"y\""},
    {"to-float tag-value", "12.5", "12.5"},
    {"(to-integer tag-value) * 2 + 1", "20", "41"},
    {"(to-integer tag-value) / 4", "10", "2.5"},
    {"(to-integer tag-value) + 1 * 2", "1", "4"},  // left to right
    {"(to-integer tag-value) // 4", "10", "2"},
    // Operators bind tighter than function arguments: this divides the text.
    {"to-integer tag-value / 4", "10", "none"},
    {"either (to-integer tag-value) > 10 [\"big\"] [\"small\"]", "12", "\"big\""},
    {"if tag-value = \"Y\" [true]", "y", "true"},
    {"if tag-value = \"Y\" [true]", "n", "none"},
    {"all [not empty? tag-value  tag-value <> \"-\"]", "a", "true"},
    {"any [find tag-value \"q\" \"default\"]", "abc", "\"default\""},
    {"to-logic tag-value", "yes", "true"},
    {"integer? to-integer tag-value", "5", "true"},
    {"string? tag-value", "5", "true"},
    {"none? find tag-value \"z\"", "abc", "true"},
    {"to-string 5", "", "\"5\""},
    {"form tag-value", "a", "\"a\""},
    // Failures yield nothing: a wrong type, an unknown word, a missing argument, a division by
    // zero, a non-number, results of other kinds, an unknown refinement.
    {"to-integer tag-value", "12 EUR", "none"},
    {"frobnicate tag-value", "x", "none"},
    {"copy/part tag-value", "x", "none"},
    {"1 / 0", "x", "none"},
    // A count beyond the integers fails like any other bad argument; one within them works.
    {"copy/part tag-value to-float tag-value", "1e20", "none"},
    {"copy/part tag-value to-float tag-value", "-1e20", "none"},
    {"copy/part tag-value to-float tag-value", "9.3e18", "none"},
    {"skip tag-value to-float tag-value", "1e300", "none"},
    {"pick split tag-value \" \" to-float \"1e19\"", "a b", "none"},
    {"copy/part tag-value to-float tag-value", "3.9", "\"3.9\""},
    {"(to-integer tag-value) / -1", "-2147483648", "2147483648.0"},
    {"(to-integer tag-value) // -1", "-2147483648", "0"},
    {"tag-value + 1", "x", "none"},
    {"split tag-value \"-\"", "a-b", "none"},
    {"copy/deep tag-value", "x", "none"},
    {"", "x", "none"},
    {":tag-value", "x", "\"x\""},
    // Names and refinements ignore letter case; a refinement given twice counts once; one the
    // function does not take, or a function that takes none, fails.
    {"COPY/Part Tag-Value 2", "77-0001", "\"77\""},
    {"copy/part/part tag-value 2", "77-0001", "\"77\""},
    {"trim/tail tag-value", " a ", "\" a\""},
    {"trim/head/tail tag-value", " a ", "\"a\""},
    {"trim/all/head tag-value", " a b ", "\"ab\""},
    {"find/all tag-value \"x\"", "x", "none"},
    {"copy/tail tag-value", "x", "none"},
    {"uppercase/part tag-value 1", "x", "none"},
    {"length? copy/part [1 2 3] 2", "", "2"},
    // Too few arguments fail, for every arity.
    {"skip tag-value", "abc", "none"},
    {"replace tag-value \"a\"", "abc", "none"},
    {"if true", "", "none"},
    {"either true [1]", "", "none"},
    {"pick tag-value", "abc", "none"},
    // Operators are spelled exactly: AND is an unknown function, not the operator.
    {"true and false", "", "false"},
    {"true AND false", "", "none"},
    {"7 - 2 * 3", "", "15"},
    {"3 // 2.5", "", "0.5"},
    {"2147483647 + 1", "", "2147483648.0"},
    {"\"a\" < \"B\"", "", "true"},
    {"1 < \"a\"", "", "none"},
    // Series and conversions on the edges.
    {"third tag-value", "ab", "none"},
    {"pick tag-value 0", "ab", "none"},
    {"first reverse [1 2]", "", "2"},
    {"to-integer 3.9", "", "3"},
    {"to-integer true", "", "1"},
    {"to-logic 0", "", "false"},
    {"NONE? none", "", "true"},
    {"empty? none", "", "true"},
    {"empty? tag-value", "", "true"},
    {"join 1 2", "", "\"12\""},
    {"rejoin [none 1]", "", "\"none1\""},
    {"either false [1] [2]", "", "2"},
    {"all []", "", "true"},
    {"all [1 none 2]", "", "none"},
    {"any []", "", "none"},
    {"any [none 3]", "", "3"},
};

TEST(AcceptorTest, Expressions) {
  for (const auto& c : kCases) {
    const ReadResult body = read_as_block(c.body);
    ASSERT_TRUE(body.ok()) << c.body;
    const Value result = evaluate_acceptor_as_function(body.value, Value::string(c.input));
    EXPECT_EQ(write(result), c.result) << c.body << " on " << c.input;
  }
}

TEST(AcceptorTest, InputIsNeverEvaluated) {
  const ReadResult body = read_as_block("tag-value");
  const Value result = evaluate_acceptor_as_function(body.value, Value::string("1 / 0"));
  EXPECT_EQ(write(result), "\"1 / 0\"");
}

TEST(AcceptorTest, NumbersAsInput) {
  const ReadResult body = read_as_block("tag-value * 2");
  EXPECT_EQ(write(evaluate_acceptor_as_function(body.value, Value::integer(21))), "42");
}

TEST(AcceptorTest, DeepNestingAndHugeResultsYieldNothing) {
  std::string deep;
  for (int i = 0; i < 500; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 500; ++i) deep += ")";
  const ReadResult nested = read_as_block(deep);
  ASSERT_TRUE(nested.ok());
  EXPECT_TRUE(evaluate_acceptor_as_function(nested.value, Value::string("x")).is_none());

  // A long chain of calls, each the argument of the one before, fails instead of exhausting the
  // stack; a shorter one still evaluates.
  const auto chain = [](int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += "not ";
    return read_as_block(text + "true");
  };
  const ReadResult short_chain = chain(400);
  ASSERT_TRUE(short_chain.ok());
  EXPECT_EQ(write(evaluate_acceptor_as_function(short_chain.value, Value::string("x"))), "true");
  const ReadResult long_chain = chain(20000);
  ASSERT_TRUE(long_chain.ok());
  EXPECT_TRUE(evaluate_acceptor_as_function(long_chain.value, Value::string("x")).is_none());

  const ReadResult big = read_as_block(
      "replace/all replace/all replace/all tag-value \"a\" "
      "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" "
      "\"a\" \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" \"a\" "
      "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"");
  ASSERT_TRUE(big.ok());
  EXPECT_TRUE(
      evaluate_acceptor_as_function(big.value, Value::string(std::string(1000, 'a'))).is_none());
}

}  // namespace
}  // namespace lorvane
