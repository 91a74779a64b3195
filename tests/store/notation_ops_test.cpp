/*
 * Checks the operations on values already read: lookup, assignment, conversion between maps and
 * key/value blocks, names, line marks and plain text. Most inputs are parsed from notation by
 * read_ok, and changed values are written back to text so that content and layout are compared
 * together. Lookups that find nothing give none and assignments that cannot be made return false,
 * while word_from_text throws.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "store/notation.h"

namespace lorvane {
namespace {

// A text with one value gives that value, and one with several gives a block, so both "[a b c]"
// and "a: 1 b: 2" yield blocks here.
Value read_ok(std::string_view text) {
  ReadResult result = read(text);
  EXPECT_TRUE(result.ok()) << text;
  return result.value;
}

TEST(NotationLookup, BlocksByKeyAndPosition) {
  // A block is a flat list: looking up a key finds the matching element and returns the one after
  // it.
  Value job = read_ok("[Job-Number: 2 limit: 1000 name: \"x\" job-number: 3 last:]");
  EXPECT_EQ(lookup(job, "job-number").as_integer(), 2);  // first match wins, any case
  EXPECT_EQ(lookup(job, Value::set_word("LIMIT")).as_integer(), 1000);
  EXPECT_TRUE(lookup(job, "missing").is_none());
  EXPECT_TRUE(lookup(job, "last").is_none());                  // the key is the last element
  // Any element can serve as the key, so finding "x" returns the next element, the set-word
  // job-number:.
  EXPECT_TRUE(lookup(job, Value::string("X")).is_set_word());  // the string "x", any case

  Value list = read_ok("[a b c]");
  EXPECT_EQ(lookup(list, Value::integer(1)).spelling(), "a");
  EXPECT_EQ(lookup(list, Value::integer(3)).spelling(), "c");
  // Positions count from 1. Zero, negative numbers and positions past the end give none.
  for (int n : {0, -1, 4}) EXPECT_TRUE(lookup(list, Value::integer(n)).is_none()) << n;
  EXPECT_TRUE(lookup(Value::integer(5), "a").is_none());
  EXPECT_TRUE(lookup(Value(), "a").is_none());
}

TEST(NotationLookup, MapsAndChains) {
  Value config = read_ok("#(db: [target: [kind: \"SQLite\" Path: %x.db]] n: 1)");
  EXPECT_EQ(lookup(config, "N").as_integer(), 1);
  EXPECT_TRUE(lookup(config, "other").is_none());
  EXPECT_EQ(lookup_path(config, {Value::word("db"), Value::word("target"), Value::word("path")})
                .as_string(),
            "x.db");
  // The first step gives none, and looking further into none gives none again, so a chain needs no
  // check between its steps.
  EXPECT_TRUE(lookup_path(config, {Value::word("nope"), Value::word("target")}).is_none());
  // An integer step picks by position, even in a block of keys: element 1 is kind: and element 2
  // is its value.
  EXPECT_EQ(
      form(lookup_path(config, {Value::word("db"), Value::word("target"), Value::integer(2)})),
      "SQLite");
}

TEST(NotationAssign, ReplacesInPlaceKeepingTheLayout) {
  Value job = read_ok("job-number: 1\nlimit: 10\nlast:");
  // The new value carries a line mark but takes the mark of the one it replaces, so 20 stays on
  // the line of its key.
  EXPECT_TRUE(assign(job, Value::word("LIMIT"), Value::integer(20).with_new_line()));
  EXPECT_EQ(write_only(job), "job-number: 1\nlimit: 20\nlast:");
  // A block is not extended: an unknown key, or a last key with no value after it, leaves it
  // unchanged.
  EXPECT_FALSE(assign(job, Value::word("missing"), Value::integer(1)));
  EXPECT_FALSE(assign(job, Value::word("last"), Value::integer(1)));
  // A position addresses the element itself, so 1 replaces the key job-number: and not its value.
  EXPECT_TRUE(assign(job, Value::integer(1), Value::set_word("id")));
  EXPECT_EQ(write_only(job), "id: 1\nlimit: 20\nlast:");

  Value m = read_ok("#(a: 1)");
  // Unlike a block, a map takes in a new key. An existing key keeps its spelling and place when
  // its value is replaced, so A changes the entry a.
  EXPECT_TRUE(assign(m, Value::word("b"), Value::integer(2)));
  EXPECT_TRUE(assign(m, Value::word("A"), Value::integer(3)));
  EXPECT_EQ(write(m), "#(\n    a: 3\n    b: 2\n)");
  Value scalar = Value::integer(1);
  EXPECT_FALSE(assign(scalar, Value::word("a"), Value()));
}

TEST(NotationMaps, FromPairsAndBack) {
  EXPECT_TRUE(map_from_pairs(read_ok("")).as_map().empty());
  // The same map from a map file and from a key/value file.
  EXPECT_TRUE(strict_equal(map_from_pairs(read_ok("#( a: 1 )")), map_from_pairs(read_ok("a: 1"))));

  // A repeated key overwrites the value but keeps the first spelling: a: 1 and then A: 2 leave one
  // entry, a with 2. Set-words are stored as plain words.
  Value m = map_from_pairs(read_ok("[a: 1 A: 2 \"s\" x]"));
  ASSERT_EQ(m.as_map().size(), 2u);
  EXPECT_EQ(m.as_map().entries()[0].key.spelling(), "a");
  EXPECT_TRUE(m.as_map().entries()[0].key.is_word());
  EXPECT_EQ(m.as_map().get("a").as_integer(), 2);

  // Given a map, a copy: changing the copy leaves the original alone.
  Value original = read_ok("#(k: 1)");
  Value copied = map_from_pairs(original);
  copied.as_map().put("k", Value::integer(9));
  EXPECT_EQ(lookup(original, "k").as_integer(), 1);

  // Keys of other kinds stay apart by content.
  EXPECT_EQ(
      map_from_pairs(read_ok("[1.5 a 2.5 b 2024-01-31 c 2024-02-01 d 1.5 e]")).as_map().size(), 4u);

  // A key without a value gets none rather than being dropped.
  EXPECT_TRUE(map_from_pairs(read_ok("[a: 1 b:]")).as_map().contains("b"));

  // Word keys become set-words again while string keys stay strings, so the way back gives an
  // equal map.
  Value pairs = pairs_from_map(read_ok("#(z: 1 \"s\" 2 a: [x])"));
  EXPECT_EQ(write(pairs), "[z: 1 \"s\" 2 a: [x]]");
  EXPECT_TRUE(strict_equal(map_from_pairs(pairs), read_ok("#(z: 1 \"s\" 2 a: [x])")));
}

TEST(NotationNames, ValidNamesAndWordFromText) {
  // A sign may start a name unless a digit follows, because -1 is a number. An apostrophe is
  // allowed inside a name but not at its start, where it marks a lit-word.
  for (const char* name : {"use-same-morphology-for-same-file-name-pattern", "xml_path", "~name",
                           "-name", "+", "-", "*", "/", "=", "a.b", "ok?", "Заказ", "a'b", "x1"})
    EXPECT_TRUE(is_valid_name(name)) << name;
  for (const char* text : {"", "1a", "-1", "+2x", "a b", "a:", ":a", "a/b", "'a", "//", "a[", "#a",
                           "a;b", "a\"b", "%a", "a,b"})
    EXPECT_FALSE(is_valid_name(text)) << text;

  EXPECT_EQ(word_from_text("Limit").spelling(), "Limit");
  EXPECT_TRUE(word_from_text("Limit").is_word());
  // The name is checked first, and a text that is no valid name raises Error.
  EXPECT_THROW(word_from_text("not a name"), Error);
}

TEST(NotationMarks, EveryNthValue) {
  Value block = read_ok("[a: 1 b: 2 c: 3]");
  // Captures the block by reference, so each call reads the marks as they are at that moment.
  auto flags = [&] {
    std::vector<bool> out;
    for (const auto& v : block.as_block().values()) out.push_back(v.new_line());
    return out;
  };
  // Marks indexes 0, 2 and 4, which puts each key on its own line. The mark on the first value
  // also gives the written text its leading line break.
  mark_new_lines(block.as_block(), 2);
  EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_EQ(write_only(block), "\na: 1\nb: 2\nc: 3");
  mark_new_lines(block.as_block(), 1);
  EXPECT_EQ(flags(), std::vector<bool>(6, true));
  // Clearing ignores the step: all six marks go, not just every third one.
  mark_new_lines(block.as_block(), 3, false);
  EXPECT_EQ(flags(), std::vector<bool>(6, false));
}

TEST(NotationForm, PlainText) {
  struct Case {
    const char* text;
    const char* formed;
  };
  // Quotes, colons and number signs fall away, and nested blocks are flattened with blanks between
  // the values. A map gives one line per entry instead, with the value kept in written form, so
  // "y" retains its quotes there.
  const Case cases[] = {
      {"none", "none"},
      {"\"quoted ^\"text^\"\"", "quoted \"text\""},
      {"{braced}", "braced"},
      {"12", "12"},
      {"12.0", "12.0"},
      {"job-number:", "job-number"},
      {"#guid", "guid"},
      {"a/b/1", "a/b/1"},
      {"[a \"b c\" [d 1] #e]", "a b c d 1 e"},
      {"2024-01-31", "2024-01-31"},
      {"%dir/f.txt", "dir/f.txt"},
      {"#\"x\"", "x"},
      {"#(a: 1 b: [x \"y\"])", "a: 1\nb: [x \"y\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(form(read_ok(c.text)), c.formed) << c.text;
  // Built directly, because reading the text false gives a word and not a logic value.
  EXPECT_EQ(form(Value::logic(false)), "false");
}

TEST(NotationForm, JoinFormsAndConcatenates) {
  // Nothing is put between the parts, so the blank belongs to "LIMIT " itself, and none is spelled
  // out, not skipped.
  EXPECT_EQ(join({Value::string("LIMIT "), Value()}), "LIMIT none");
  EXPECT_EQ(join({Value::string("a"), Value::integer(1), Value::word("b"), Value::string(" c")}),
            "a1b c");
  std::vector<Value> none;
  EXPECT_EQ(join(std::span<const Value>(none)), "");
}

}  // namespace
}  // namespace lorvane
