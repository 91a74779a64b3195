/*
 * Checks the reader from text to value and from faulty text to error. Two tables drive the bulk of
 * it: one pairs a text with the written form of what was read, the other pairs a faulty text with
 * the problem and its place. The remaining tests look at what the written form cannot show, such
 * as number kinds, map order, line marks and the difference between read and read_as_block. A read
 * either succeeds as a whole or returns an error and no value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "store/notation.h"

namespace lorvane {
namespace {

// Adds the reader's own message to a failure, so that a broken case shows its place at once.
Value read_ok(std::string_view text) {
  ReadResult result = read(text);
  EXPECT_TRUE(result.ok()) << text << " -> " << (result.ok() ? "" : result.error->text());
  return result.value;
}

// Text in, written form of what was read out: the written form names the kind (a set-word keeps
// its colon, a string its quotes, a float its decimal point).
struct WrittenCase {
  const char* text;
  // Compared exactly, layout included: line breaks and four-blank indents are part of the
  // expectation.
  const char* written;
};

// Holds no state and serves to give the tests their parameter type.
class ReadWrittenForm : public ::testing::TestWithParam<WrittenCase> {};

// Where the two texts differ, the reader or writer has normalised something. 007 becomes 7,
// 31-Jan-2024 becomes 2024-01-31, and 2147483648, one above the largest signed 32-bit integer,
// becomes the float 2147483648.0.
TEST_P(ReadWrittenForm, ReadsToTheExpectedValue) {
  const auto& c = GetParam();
  // The writer picks the string form by content: "id ASC" gets quotes, a text with a line break
  // gets braces. If the braces inside do not balance, as in "unbalanced {", it falls back to
  // quotes and writes the break as ^/.
  EXPECT_EQ(write(read_ok(c.text)), c.written) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Notation, ReadWrittenForm,
    ::testing::Values(
        WrittenCase{"", "[]"}, WrittenCase{"  ; only a comment\n\t", "[]"},
        WrittenCase{"a: 1", "[a: 1]"}, WrittenCase{"[a b c]", "[a b c]"},
        WrittenCase{"[a b c]\n[d]", "[[a b c]\n    [d]\n]"},
        WrittenCase{"#( a: 1 )", "#(\n    a: 1\n)"}, WrittenCase{"#()", "#(\n)"},
        WrittenCase{"#(\"Key\" 1 2 [x])", "#(\n    \"Key\" 1\n    2 [x]\n)"},
        WrittenCase{"true false none", "[true false none]"},
        WrittenCase{"1000 -5 +7 007", "[1000 -5 7 7]"},
        WrittenCase{"2147483647 -2147483648", "[2147483647 -2147483648]"},
        WrittenCase{"2147483648 99999999999", "[2147483648.0 99999999999.0]"},
        WrittenCase{"0.5 12.0 -0.25 1.5e3 2E-3", "[0.5 12.0 -0.25 1500.0 0.002]"},
        WrittenCase{"1e300", "1.0e+300"},
        WrittenCase{"id xml_path job-number ~name -name + - * / // = < >=",
                    "[id xml_path job-number ~name -name + - * / // = < >=]"},
        WrittenCase{"limit: Заказ: номер", "[limit: Заказ: номер]"},
        WrittenCase{"'lit :get /ref #guid #123", "['lit :get /ref #guid #123]"},
        WrittenCase{"a/b/c a/1/c a/(x + 1)/c a/(x)/(y)", "[a/b/c a/1/c a/(x + 1)/c a/(x)/(y)]"},
        WrittenCase{"(a (b) c)", "(a (b) c)"},
        WrittenCase{"%file.txt %dir/sub/f.lvb %\"with blank\"",
                    "[%file.txt %dir/sub/f.lvb %\"with blank\"]"},
        WrittenCase{"2024-01-31 31-Jan-2024 2024-02-29/10:30 1-dec-2023/8:05:09",
                    "[2024-01-31 2024-01-31 2024-02-29/10:30 2023-12-01/8:05:09]"},
        WrittenCase{"249.233.187 1.2.3.4", "[249.233.187 1.2.3.4]"},
        WrittenCase{"#\"a\" #\"^\"\" #\"^/\" #\"^-\" #\"^^\" #\"^(41)\" #\"я\"",
                    "[#\"a\" #\"^\"\" #\"^/\" #\"^-\" #\"^^\" #\"A\" #\"я\"]"},
        WrittenCase{"\"a^\"b^/c^-d^^e^{f^}^(263A)\"", "{a\"b\nc\td^^e{f}☺}"},
        WrittenCase{"{id ASC}", "\"id ASC\""}, WrittenCase{"{a {nested} b}", "\"a {nested} b\""},
        WrittenCase{"{two\nlines}", "{two\nlines}"},
        WrittenCase{"{unbalanced ^{\nline}", "\"unbalanced {^/line\""},
        WrittenCase{"\"a\"\"b\"[c]d", "[\"a\" \"b\" [c] d]"},
        WrittenCase{"\xEF\xBB\xBF"
                    "a: 1",
                    "[a: 1]"},
        WrittenCase{"a: 1 ; trailing comment\nb: \"x;y\"", "[a: 1\n    b: \"x;y\"\n]"},
        WrittenCase{"10:30 8:05:09", "[10:30 8:05:09]"}, WrittenCase{"#{00ff 10}", "#{00FF10}"}));

// Values that the written form alone does not pin down.
TEST(NotationRead, KindsAndContent) {
  // Quotes and braces are two spellings of one kind, and the value keeps no trace of which was
  // used.
  EXPECT_TRUE(strict_equal(read_ok("{id ASC}"), read_ok("\"id ASC\"")));
  EXPECT_TRUE(strict_equal(read_ok("{id ASC}"), Value::string("id ASC")));

  // true, false and none stay words when read.
  for (const char* word : {"true", "false", "none"}) {
    Value v = read_ok(word);
    EXPECT_TRUE(v.is_word()) << word;
    EXPECT_EQ(v.spelling(), word);
  }

  // Too large for a 32-bit integer, so it is read as a float and not refused. The lowest 32-bit
  // value, -2147483648, still fits and stays an integer.
  Value big = read_ok("3000000000");
  ASSERT_TRUE(big.is_float());
  EXPECT_EQ(big.as_float(), 3000000000.0);
  EXPECT_TRUE(read_ok("-2147483648").is_integer());

  // A month name is turned into its number, and has_time tells a date without a time from one at
  // midnight.
  Date date = read_ok("31-Jan-2024/10:30:15").as_date();
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 31);
  EXPECT_TRUE(date.has_time);
  EXPECT_EQ(date.hour, 10);
  EXPECT_EQ(date.minute, 30);
  EXPECT_EQ(date.second, 15);
  EXPECT_FALSE(read_ok("2024-01-31").as_date().has_time);

  // A path is held as a list of its parts, each with its own kind: a word, an integer position or
  // a paren.
  Value path = read_ok("a/2/(x)");
  ASSERT_TRUE(path.is(Kind::Path));
  const auto& parts = path.as_block().values();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[0].is_word());
  EXPECT_TRUE(parts[1].is_integer());
  EXPECT_TRUE(parts[2].is(Kind::Paren));

  // The digits in the parentheses are a hexadecimal code point and may go beyond 16 bits.
  EXPECT_EQ(read_ok("#\"^(1F600)\"").as_char(), U'\U0001F600');
  // The length is given explicitly because a string built from a C literal would end at the zero
  // character.
  EXPECT_EQ(read_ok("\"^(0)\"").as_string(), std::string(1, '\0'));
}

TEST(NotationRead, MapKeysIgnoreCaseAndKeepFirstPlace) {
  // B: 3 overwrites the value of b, which stays first, and "S" does the same to "s". Of five pairs
  // three entries remain: b with 3, a with 2 and "s" with 5.
  Value m = read_ok("#(b: 1 a: 2 B: 3 \"s\" 4 \"S\" 5)");
  ASSERT_TRUE(m.is_map());
  ASSERT_EQ(m.as_map().size(), 3u);
  const auto& entries = m.as_map().entries();
  EXPECT_TRUE(entries[0].key.is_word());
  EXPECT_EQ(entries[0].key.spelling(), "b");
  EXPECT_EQ(entries[0].value.as_integer(), 3);
  EXPECT_EQ(entries[1].key.spelling(), "a");
  EXPECT_TRUE(entries[2].key.is_string());
  EXPECT_EQ(entries[2].value.as_integer(), 5);
}

TEST(NotationRead, OneValueIsItselfSeveralAreABlock) {
  EXPECT_TRUE(read_ok("#( a: 1 )").is_map());
  // The trailing line break adds no value, so the block itself is returned with its three words.
  Value one = read_ok("[a b c]\n");
  ASSERT_TRUE(one.is_block());
  EXPECT_EQ(one.as_block().size(), 3u);
  EXPECT_TRUE(one.as_block().values()[0].is_word());

  Value two = read_ok("[a b c]\n[d e f]\n");
  ASSERT_EQ(two.as_block().size(), 2u);
  EXPECT_TRUE(two.as_block().values()[1].is_block());

  // Adds an outer block even around a single block: the size is 1, not the 3 of the inner one.
  // Callers that expect a list of keys can therefore rely on getting a block.
  ReadResult as_block = read_as_block("[a b c]");
  ASSERT_TRUE(as_block.ok());
  ASSERT_EQ(as_block.value.as_block().size(), 1u);
  EXPECT_TRUE(as_block.value.as_block().values()[0].is_block());
  EXPECT_EQ(read_as_block("x").value.as_block().size(), 1u);
  EXPECT_TRUE(read_as_block("").value.as_block().empty());
}

// The flag goes on a value that has a line break before it at its own level; a break inside a
// nested block does not mark the value after that block.
TEST(NotationRead, NewLineFlags) {
  // The six values are a, the block, d, e, f and g. The break inside the block marks c but not d,
  // the break ending the comment marks f, and the run of breaks before g counts as one mark.
  Value v = read_ok("a [b\n c\n] d\n e ; comment\n f\n\n\n g");
  const auto& top = v.as_block().values();
  ASSERT_EQ(top.size(), 6u);
  std::vector<bool> flags;
  for (const auto& item : top) flags.push_back(item.new_line());
  EXPECT_EQ(flags, (std::vector<bool>{false, false, false, true, true, true}));
  const auto& inner = top[1].as_block().values();
  EXPECT_FALSE(inner[0].new_line());
  EXPECT_TRUE(inner[1].new_line());

  EXPECT_FALSE(read_ok("\n[a]").new_line());  // a lone value carries no mark
  // The same leading break is kept here, because the value sits inside a block.
  EXPECT_TRUE(read_as_block("\na").value.as_block().values()[0].new_line());
  // A Windows line ending counts as a line break too.
  EXPECT_TRUE(read_ok("a\r\nb").as_block().values()[1].new_line());
}

struct ErrorCase {
  const char* text;
  const char* problem;  // a part of the problem text
  // Lines and columns count from 1. For something left open, the place is where it was opened: in
  // "a [b c" that is column 3, not the end of the text.
  int line;
  int column;
};

class ReadErrors : public ::testing::TestWithParam<ErrorCase> {};

// A closing bracket that does not match is reported at its own place, so "[a)" fails at column 3.
// A map key without a value is reported at the key: in "#(a: 1 b)" the b stands at column 8.
TEST_P(ReadErrors, FailWholeWithPlace) {
  const auto& c = GetParam();
  ReadResult result = read(c.text);
  ASSERT_FALSE(result.ok()) << c.text;
  // Values read before the fault are not handed out.
  EXPECT_TRUE(result.value.is_none());
  // Looks for a part of the problem text, so the full wording can change without touching the
  // table.
  EXPECT_NE(result.error->problem.find(c.problem), std::string::npos)
      << c.text << " -> " << result.error->problem;
  EXPECT_EQ(result.error->line, c.line) << c.text;
  // In "заказ 1x" the number starts at column 7, after five letters and a blank. Counted in UTF-8
  // bytes it would be 12.
  EXPECT_EQ(result.error->column, c.column) << c.text;
  // Both ways of reading must refuse the same texts.
  EXPECT_FALSE(read_as_block(c.text).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Notation, ReadErrors,
    ::testing::Values(
        ErrorCase{"a [b c", "missing ]", 1, 3}, ErrorCase{"x: [\n  [y]\n", "missing ]", 1, 4},
        ErrorCase{"a b]", "unexpected ]", 1, 4}, ErrorCase{"a\n  )", "unexpected )", 2, 3},
        ErrorCase{"[a)", "unexpected )", 1, 3}, ErrorCase{"(a]", "unexpected ]", 1, 3},
        ErrorCase{"#(a: 1", "missing )", 1, 1}, ErrorCase{"x (y", "missing )", 1, 3},
        ErrorCase{"a }", "unexpected }", 1, 3}, ErrorCase{"k: \"abc", "missing \"", 1, 4},
        ErrorCase{"k: {a {b}", "missing }", 1, 4}, ErrorCase{"\"two\nlines\"", "line break", 1, 1},
        ErrorCase{"x 1a", "invalid number", 1, 3}, ErrorCase{"#", "invalid issue", 1, 1},
        ErrorCase{"12-ab", "invalid number", 1, 1}, ErrorCase{"1.2.", "invalid number", 1, 1},
        ErrorCase{"2024-02-30", "invalid number", 1, 1},
        ErrorCase{"2024-01-31/25:00", "invalid number", 1, 1},
        ErrorCase{"256.1.1", "invalid number", 1, 1}, ErrorCase{"1e999", "invalid number", 1, 1},
        ErrorCase{"1.#NaN", "invalid number", 1, 1},
        ErrorCase{"x \xEF\xBB\xBFy", "invalid word", 1, 3}, ErrorCase{"a:b", "invalid word", 1, 1},
        ErrorCase{"a::", "invalid set-word", 1, 1}, ErrorCase{"'", "invalid lit-word", 1, 1},
        ErrorCase{":", "invalid get-word", 1, 1}, ErrorCase{"/1", "invalid refinement", 1, 1},
        ErrorCase{"a/", "invalid path", 1, 1}, ErrorCase{"a//b", "invalid path", 1, 1},
        ErrorCase{"a/(b)c", "invalid path", 1, 1}, ErrorCase{"a/b:", "invalid path", 1, 1},
        ErrorCase{"a@b", "invalid word", 1, 1}, ErrorCase{"%", "empty file name", 1, 1},
        ErrorCase{"#(a: 1 b)", "without a value", 1, 8},
        ErrorCase{"#([k] 1)", "invalid map key", 1, 3},
        ErrorCase{"\"a^x\"", "invalid escape", 1, 3},
        ErrorCase{"\"^(110000)\"", "invalid escape", 1, 2},
        ErrorCase{"\"^(zz)\"", "invalid escape", 1, 2}, ErrorCase{"\"abc^", "caret", 1, 5},
        ErrorCase{"#\"ab\"", "invalid character", 1, 1},
        ErrorCase{"#\"\"", "invalid character", 1, 1}, ErrorCase{"#{abc}", "invalid binary", 1, 1},
        // Columns count characters, not bytes.
        ErrorCase{"имя: [\n  ёж ]]", "unexpected ]", 2, 7},
        ErrorCase{"заказ 1x", "invalid number", 1, 7}));

TEST(NotationRead, ErrorTextNamesPlaceAndExcerpt) {
  ReadResult result = read("job-number: 1\nlimit: [1000\n");
  ASSERT_FALSE(result.ok());
  // The excerpt starts at the reported bracket and stops at the end of that line.
  EXPECT_EQ(result.error->text(), "missing ] (block not closed) at line 2, column 8: [1000");
  // The reader was given only a text, so the file name is set on a copy, and text() then puts it
  // in front.
  ReadError with_file = *result.error;
  with_file.file = "/p/job.txt";
  EXPECT_EQ(with_file.text(),
            "/p/job.txt: missing ] (block not closed) at line 2, column 8: [1000");
}

TEST(NotationRead, DeepNestingIsRefusedNotACrash) {
  // One hundred thousand open brackets must end in an error and not exhaust the stack. The message
  // also has to name the depth, since a missing ] would be true of this text as well.
  std::string deep(100000, '[');
  ReadResult result = read(deep);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error->problem.find("too deep"), std::string::npos);

  // The limit must leave room for ordinary nesting: one hundred levels, properly closed, still
  // read.
  std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(read(fine).ok());
}

}  // namespace
}  // namespace lorvane
