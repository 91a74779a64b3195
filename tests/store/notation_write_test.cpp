/*
 * Checks the notation writer in two ways: against exact expected text, and by writing a value,
 * reading the text back and comparing. The builders marked, w, sw and i assemble the values. Both
 * round-trip tests go through expect_round_trip, which repeats the check in the "only" form when
 * the value is a block. That comparison covers new-line marks as well as content, so losing a mark
 * fails the test even when the values still match.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "store/notation.h"
#include "store/notation_compare.h"

namespace lorvane {
namespace {

// Works on its own copy of the handle, so one value can stand in a block both plain and marked, as
// the nested marks case below does.
Value marked(Value v) {
  return v.with_new_line();
}
Value w(const char* s) {
  return Value::word(s);
}
Value sw(const char* s) {
  return Value::set_word(s);
}
Value i(int n) {
  return Value::integer(n);
}

TEST(NotationWrite, LayoutFollowsTheMarks) {
  // Marked values start a line one step deeper; the closing bracket then gets its own line.
  Value inner = Value::block({marked(w("x")), marked(w("y"))});
  // a: has no mark and stays beside the opening bracket. b: is marked and starts a line at 4
  // spaces; inner is marked too, so its bracket goes on the next line instead of following b:, and
  // its words sit at 8 spaces.
  Value block = Value::block({sw("a"), i(1), marked(sw("b")), marked(inner)});
  EXPECT_EQ(write(block), "[a: 1\n    b:\n    [\n        x\n        y\n    ]\n]");
  EXPECT_EQ(write(Value::block({w("a"), w("b")})), "[a b]");
  EXPECT_EQ(write(Value::paren({marked(w("a"))})), "(\n    a\n)");

  // The "only" form: top-level values at the left margin, no brackets.
  Value job = Value::block({sw("job-number"), i(1), marked(sw("limit")), i(1000),
                            marked(sw("where")), Value::block({sw("id"), i(2)})});
  EXPECT_EQ(write_only(job), "job-number: 1\nlimit: 1000\nwhere: [id: 2]");
  // The first option picks the form without brackets, the second the indent width. Nothing in job
  // is nested on a line of its own, so a width of 2 leaves no trace here; the next case shows it
  // with steps of 2 and 4 spaces.
  EXPECT_EQ(write(job, WriteOptions{true, 2}), write_only(job));
  EXPECT_EQ(write(Value::block({sw("a"), marked(Value::block({marked(w("b"))}))}),
                  WriteOptions{false, 2}),
            "[a:\n  [\n    b\n  ]\n]");
}

TEST(NotationWrite, MapsPutOnePairPerLine) {
  Value m = Value::empty_map();
  m.as_map().put("a", i(1));
  // A key given as plain text is written as a:, a string key in quotes without a colon. The pair
  // sits at 4 spaces, so the marked y goes to 8 and the block's closing bracket returns to 4.
  m.as_map().put(Value::string("Text key"), Value::block({w("x"), marked(w("y"))}));
  EXPECT_EQ(write(m), "#(\n    a: 1\n    \"Text key\" [x\n        y\n    ]\n)");
  Value nested = Value::block({sw("rules"), m});
  EXPECT_EQ(write_only(nested), "rules: #(\n    a: 1\n    \"Text key\" [x\n        y\n    ]\n)");
  // The closing bracket keeps its own line even when there are no pairs.
  EXPECT_EQ(write(Value::empty_map()), "#(\n)");
}

TEST(NotationWrite, ScalarForms) {
  struct Case {
    Value value;
    const char* written;
  };
  Date date;
  date.year = 2024;
  date.month = 1;
  date.day = 31;
  Date with_time = date;
  with_time.has_time = true;
  // The hour is written unpadded and the minute with two digits, so 9 and 5 give 9:05, while month
  // 1 in the date part becomes 01.
  with_time.hour = 9;
  with_time.minute = 5;
  Tuple colour;
  colour.parts = {249, 233, 187};
  // A float keeps a decimal point even when it is whole, which tells 12.0 apart from the integer
  // 12. In quoted text the caret starts an escape: a caret is doubled, a tab becomes ^-, a line
  // break ^/, and a control character such as the bell its hex code, ^(07).
  const Case cases[] = {
      {Value(), "none"},
      {Value::logic(true), "true"},
      {Value::number(12.0), "12.0"},
      {Value::number(0.1), "0.1"},
      {Value::number(-1e-300), "-1.0e-300"},
      {Value::set_word("limit"), "limit:"},
      {Value::issue("guid"), "#guid"},
      {Value::lit_word("a"), "'a"},
      {Value::get_word("a"), ":a"},
      {Value::refinement("all"), "/all"},
      {Value::character(U'"'), "#\"^\"\""},
      {Value::character(U'\0'), "#\"^(00)\""},
      {Value::file("a b.txt"), "%\"a b.txt\""},
      {Value::date(date), "2024-01-31"},
      {Value::date(with_time), "2024-01-31/9:05"},
      {Value::tuple(colour), "249.233.187"},
      {Value::path({w("a"), i(2), Value::paren({w("x")})}), "a/2/(x)"},
      // Double quotes unless there is a line break; then braces if they balance.
      {Value::string("plain"), "\"plain\""},
      {Value::string(""), "\"\""},
      {Value::string("say \"hi\"^"), "\"say ^\"hi^\"^^\""},
      {Value::string("tab\there\r"), "\"tab^-here^(0D)\""},
      {Value::string("two\nlines {ok}"), "{two\nlines {ok}}"},
      {Value::string("two\nlines } bad {"), "\"two^/lines } bad {\""},
      {Value::string("bell\a"), "\"bell^(07)\""},
  };
  for (const auto& c : cases) EXPECT_EQ(write(c.value), c.written);
}

// Write, then read: strictly equal values with the same marks.
void expect_round_trip(const Value& v, const std::string& label) {
  std::string text = write(v);
  ReadResult back = read(text);
  // A failed assertion leaves only this helper, so there is no comparison with a value that was
  // not read, and the caller's loop goes on to its next case.
  ASSERT_TRUE(back.ok()) << label << "\n" << text << "\n" << back.error->text();
  EXPECT_TRUE(strict_equal_with_new_lines(v, back.value)) << label << "\n" << text;
  if (v.is_block()) {
    // Saved files use the "only" form and read back as a block.
    ReadResult only = read_as_block(write_only(v));
    ASSERT_TRUE(only.ok()) << label;
    EXPECT_TRUE(strict_equal_with_new_lines(v, only.value)) << label << "\n" << write_only(v);
  }
}

TEST(NotationRoundTrip, TrickyTexts) {
  const char* texts[] = {
      "[]",
      "[[] [[]] ()]",
      "a: 1\nb: [x\n y [z\n]\n]\n c: #(k: [1\n 2])",
      "\n\nfirst-marked second\n\n",
      "[\n[\n[\na\n]\n]\n]",
      "x: {multi\nline {with} braces}\ny: \"quote ^\" and caret ^^\"",
      "{tab\there} {cr\r\nlf} {^{ alone}",
      "#\"^/\" #\"^\"\" #\"^^\" #\"^-\" #\"€\" #\"^(1F600)\"",
      "a/(b/c)/1 x/(y\n z) [p/q]",
      "'a :b /c #d %e %\"f g\" %\"^\"\" -1 +2 0.000001 123456789012345678901234567890",
      "2024-01-31 29-feb-2024/23:59:59 1.2.3 10.20.30.40 8:05",
      "#(a: #(b: #(c: [d\n e])) \"S\" {x\ny} 7 seven)",
      "Заказ: [номер: 1\n Дата: 2024-01-31]",
      "true false none + - * / = <> ~x",
      "code: [either value > 0 [(value * 2) / 3] [none]]",
      "#{} #{DEADBEEF}",
      "1.#INF -1.#INF",
      "#(/ 1 + 2 a: 3)",
  };
  for (const char* text : texts) {
    // The text is only a source for the value. That value is compared with the one read from the
    // writer's output, so the writer need not repeat the spacing or escapes used here.
    ReadResult first = read(text);
    ASSERT_TRUE(first.ok()) << text << "\n" << first.error->text();
    expect_round_trip(first.value, text);
  }
}

TEST(NotationRoundTrip, TrickyValues) {
  std::string every_ascii;
  // Codes 0 to 127 put NUL, the quote, the caret, both braces and the line breaks into a single
  // string.
  for (int c = 0; c < 128; ++c) every_ascii += static_cast<char>(c);
  const std::string strings[] = {
      "",       "\"",     "^",      "{",         "}",
      "}{",     "a\nb",   "{\n",    "\n}",       "\n",
      "\r\n",   "\t",     "^/",     "{a\n}b{",   "x^\n{y}",
      "\"\n\"", "none",   "[a b]",  "; no",      "a\0b",
      "ж\nя",   "\n\n\n", "  lead", every_ascii, "\xFF\xFE raw bytes",
  };
  for (const auto& s : strings) {
    expect_round_trip(Value::string(s), "string: " + s);
    // The empty text is tried as a string only; the file case uses "x" in its place.
    expect_round_trip(Value::file(s.empty() ? "x" : s), "file: " + s);
  }
  for (char32_t c :
       {U'\0', U'\n', U'\t', U'"', U'^', U'{', U'}', U' ', U'\x7F', U'я', U'\U0001F600'})
    expect_round_trip(Value::character(c), "char " + std::to_string(static_cast<unsigned>(c)));
  // 2147483648.0 is whole but one past the largest 32-bit int, and 5e-324 is the smallest positive
  // double.
  for (double d : {0.0, -0.0, 0.1, 1.0 / 3, 1e300, 5e-324, 2147483648.0, -123.456,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()})
    expect_round_trip(Value::number(d), "float " + std::to_string(d));
  // The smallest int has no positive counterpart, so reading its digits as a positive int and then
  // negating would overflow.
  for (int n : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    expect_round_trip(Value::integer(n), "integer " + std::to_string(n));

  // Marks in every position, including the first value and nested empty blocks.
  Value flags =
      Value::block({marked(w("a")), Value::empty_block(), marked(Value::block({marked(i(1))})),
                    marked(Value::paren({w("p"), marked(w("q"))})), w("z")});
  expect_round_trip(flags, "marks");
  // The same block appears plain and marked, one level deeper than in the check before.
  expect_round_trip(Value::block({flags, marked(flags)}), "nested marks");
}

}  // namespace
}  // namespace lorvane
