/*
 * Checks that a block which keeps its keys in a shared shape, and stores only values, reads,
 * writes and compares like a block holding the pairs itself. Helpers build the same content in
 * both forms. The tests then grow, edit and copy blocks and look at two things: that the written
 * text is right, and whether the shape is still shared or the block has taken its keys in. The
 * last test repeats the comparison at random against a plain vector.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/notation.h"
#include "store/value.h"

namespace lorvane {

namespace {

// Needs one value for each key, in the same order. The keys become set-words in the shape, and
// only the values go into the block.
Value shaped_block(const std::vector<std::string>& keys, std::vector<Value> values) {
  std::vector<Value> key_values;
  for (const auto& k : keys) key_values.push_back(Value::set_word(k));
  return Value::block(BlockPtr::make(ShapePtr::make(std::move(key_values)), std::move(values)));
}

// The same pairs as a block that holds its keys itself.
Value plain_block(const std::vector<std::string>& keys, const std::vector<Value>& values) {
  std::vector<Value> pairs;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    pairs.push_back(Value::set_word(keys[i]));
    pairs.push_back(values[i]);
  }
  return Value::block(std::move(pairs));
}

// Reads through at() because values() would make a shaped block take its keys in, and the test
// could no longer see the shape.
std::string elements_of(const Block& b) {
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) out += write(b.at(i)) + " ";
  return out;
}

}  // namespace

TEST(BlockShape, AShapedBlockReadsWritesAndComparesAsItsPairs) {
  const std::vector<std::string> keys{"code", "name", "price"};
  const std::vector<Value> values{Value::string("1-1"), Value(), Value::number(2.5)};
  Value shaped = shaped_block(keys, values);
  const Value plain = plain_block(keys, values);
  Block& b = shaped.as_block();
  ASSERT_TRUE(b.has_shape());
  EXPECT_EQ(b.size(), 6u);
  EXPECT_EQ(elements_of(b), elements_of(plain.as_block()));
  EXPECT_EQ(write(shaped), write(plain));
  EXPECT_TRUE(strict_equal(shaped, plain));
  EXPECT_TRUE(b.has_shape()) << "reading elements keeps the shape";

  // The argument is the position of the key, so 2 stands for the key name and the value changed is
  // element 3.
  b.value_after(2) = Value::string("bolt");
  EXPECT_EQ(write(b.at(3)), "\"bolt\"");
  EXPECT_FALSE(strict_equal(shaped, plain));

  // Asked for as a vector, the block takes its keys in for good, with every value in place.
  const std::string before = write(shaped);
  std::vector<Value>& elements = b.values();
  EXPECT_FALSE(b.has_shape());
  ASSERT_EQ(elements.size(), 6u);
  EXPECT_EQ(write(shaped), before);
  // elements refers to the block's own vector, so a write through the block shows there: the value
  // after key 4 is element 5.
  b.value_after(4) = Value::integer(7);
  EXPECT_EQ(write(elements[5]), "7");
}

TEST(BlockShape, BlocksThatGrowAlikeKeepSharingOneShape) {
  Value a = shaped_block({"x"}, {Value::integer(1)});
  // Starts from the shape of a, so the growth below begins with both blocks on one shape.
  Value b = Value::block(BlockPtr::make(a.as_block().shape(), std::vector<Value>{Value()}));
  a.as_block().push_pair(Value::set_word("items"), Value::empty_block());
  b.as_block().push_pair(Value::set_word("items"), Value::empty_block());
  ASSERT_TRUE(a.as_block().has_shape());
  EXPECT_TRUE(a.as_block().shape() == b.as_block().shape());

  std::vector<Value> head{Value::set_word("number"), Value::string("N1"),
                          Value::set_word("item_number"), Value::integer(1)};
  std::vector<Value> head2{Value::set_word("number"), Value::string("N2"),
                           Value::set_word("item_number"), Value::integer(2)};
  a.as_block().insert_pairs_first(head);
  b.as_block().insert_pairs_first(head2);
  EXPECT_TRUE(a.as_block().shape() == b.as_block().shape());
  EXPECT_EQ(write(a), "[number: \"N1\" item_number: 1 x: 1 items: []]");
  EXPECT_EQ(write(b), "[number: \"N2\" item_number: 2 x: none items: []]");

  // A key that differs, if only by its new-line mark, is another shape.
  Value c = Value::block(BlockPtr::make(a.as_block().shape(), std::vector<Value>(4)));
  Value d = Value::block(BlockPtr::make(a.as_block().shape(), std::vector<Value>(4)));
  c.as_block().push_pair(Value::set_word("lots"), Value());
  d.as_block().push_pair(Value::set_word("lots").with_new_line(), Value());
  ASSERT_TRUE(c.as_block().has_shape() && d.as_block().has_shape());
  EXPECT_FALSE(c.as_block().shape() == d.as_block().shape());
  EXPECT_EQ(write(d).find("\n    lots:") != std::string::npos, true) << write(d);
}

TEST(BlockShape, KeysThatCannotBeSharedAreTakenIn) {
  Value a = shaped_block({"x"}, {Value::integer(1)});
  a.as_block().push_pair(Value::string("text key"), Value::integer(2));
  EXPECT_FALSE(a.as_block().has_shape());
  EXPECT_EQ(write(a), "[x: 1 \"text key\" 2]");

  Value b = shaped_block({"x"}, {Value::integer(1)});
  // A single element, with no value after it, is not a pair; a shape could not hold it, as the
  // text y: x: 1 shows.
  std::vector<Value> odd{Value::set_word("y")};
  b.as_block().insert_pairs_first(odd);
  EXPECT_FALSE(b.as_block().has_shape());
  EXPECT_EQ(write(b), "[y: x: 1]");
}

// A block that keeps growing by pairs would need a shape per step: it takes its keys in.
TEST(BlockShape, ABlockThatKeepsGrowingHoldsItsKeys) {
  // Starts with the key x, so adding item again and again gives a new key sequence every time,
  // unlike the list of one key below.
  Value list = shaped_block({"x"}, {Value::integer(0)});
  std::vector<Value> model{Value::set_word("x"), Value::integer(0)};
  for (int i = 0; i < 100; ++i) {
    list.as_block().push_pair(Value::set_word("item"), Value::integer(i));
    model.push_back(Value::set_word("item"));
    model.push_back(Value::integer(i));
  }
  EXPECT_FALSE(list.as_block().has_shape());
  EXPECT_EQ(write(list), write(Value::block(model)));
}

// A list of one key's pairs holds only their values, however long, until another key comes.
TEST(BlockShape, AListOfOneKeysPairsSharesThatKey) {
  Value list = Value::empty_block();
  Value other = Value::empty_block();
  std::vector<Value> model;
  for (int i = 0; i < 100; ++i) {
    list.as_block().push_pair(Value::set_word("item"), Value::integer(i));
    model.push_back(Value::set_word("item"));
    model.push_back(Value::integer(i));
  }
  other.as_block().push_pair(Value::set_word("item"), Value());
  ASSERT_TRUE(list.as_block().has_shape());
  // One holds 100 pairs and the other one pair, so the shape of a one-key list does not depend on
  // its length.
  EXPECT_TRUE(list.as_block().shape() == other.as_block().shape());
  EXPECT_EQ(write(list), write(Value::block(model)));

  Value marked = Value::empty_block();
  marked.as_block().push_pair(Value::set_word("item").with_new_line(), Value());
  EXPECT_FALSE(marked.as_block().shape() == other.as_block().shape());

  // Copied before the other key arrives, so it keeps the shape and its 100 pairs, 200 elements.
  Value copied = copy(list);
  list.as_block().push_pair(Value::set_word("lot"), Value::integer(-1));
  model.push_back(Value::set_word("lot"));
  model.push_back(Value::integer(-1));
  EXPECT_FALSE(list.as_block().has_shape());
  EXPECT_EQ(write(list), write(Value::block(model)));
  EXPECT_TRUE(copied.as_block().has_shape());
  EXPECT_EQ(copied.as_block().size(), 200u);

  std::vector<Value> head{Value::set_word("number"), Value::string("N")};
  other.as_block().insert_pairs_first(head);
  EXPECT_FALSE(other.as_block().has_shape());
  EXPECT_EQ(write(other), "[number: \"N\" item: none]");
}

TEST(BlockShape, CopiesShareTheShapeButNotTheValues) {
  Value inner = Value::block({Value::integer(1)});
  Value a = shaped_block({"x", "sub"}, {Value::integer(1), inner});
  Value shallow = copy(a);
  Value deep = deep_copy(a);
  EXPECT_TRUE(shallow.as_block().has_shape());
  EXPECT_TRUE(deep.as_block().has_shape());
  shallow.as_block().value_after(0) = Value::integer(5);
  EXPECT_EQ(write(a), "[x: 1 sub: [1]]");
  // inner is shared by a and the shallow copy, so both see the 2; the deep copy has its own block.
  inner.as_block().push_back(Value::integer(2));
  EXPECT_EQ(write(shallow), "[x: 5 sub: [1 2]]");
  EXPECT_EQ(write(deep), "[x: 1 sub: [1]]");
  a.as_block().clear_all();
  EXPECT_TRUE(a.as_block().empty());
  EXPECT_FALSE(a.as_block().has_shape());
  EXPECT_EQ(write(shallow), "[x: 5 sub: [1 2]]");
}

// Random appends, insertions at the head and writes, on a block made from a shape or an empty
// one and on the same pairs kept in a plain vector: the two always read alike, in and out of
// the shaped form.
TEST(BlockShape, GrowsLikeAPlainVectorOfPairs) {
  std::mt19937 random(7);
  const std::vector<std::string> names{"a", "b", "c", "d"};
  for (int round = 0; round < 200; ++round) {
    // Half the rounds start from an empty block, which its first pair makes a list.
    const bool from_empty = round % 2 == 1;
    Value shaped = from_empty ? Value::empty_block()
                              : shaped_block({"k0", "k1"}, {Value::integer(0), Value()});
    std::vector<Value> model;
    if (!from_empty) {
      model = {Value::set_word("k0"), Value::integer(0), Value::set_word("k1"), Value()};
    }
    for (int step = 0; step < 12; ++step) {
      Block& b = shaped.as_block();
      // Picks the action: below 40 append, below 70 insert two pairs at the head, below 95
      // overwrite a value, and otherwise call values(), which ends the shaped form.
      const int n = static_cast<int>(random() % 100);
      // Mostly one name, so lists of one key grow long.
      Value key = Value::set_word(names[random() % 5 < 3 ? 0 : random() % names.size()]);
      if (random() % 5 == 0) key.set_new_line(true);
      // An empty model always appends, since the overwrite branch takes a remainder by the number
      // of pairs.
      if (n < 40 || model.empty()) {
        b.push_pair(key, Value::integer(n));
        model.push_back(key);
        model.push_back(Value::integer(n));
      } else if (n < 70) {
        std::vector<Value> head{key, Value::integer(n), Value::set_word("h"), Value::string("v")};
        model.insert(model.begin(), head.begin(), head.end());
        b.insert_pairs_first(head);
      } else if (n < 95) {
        // The number drawn is a pair, doubled to the position of its key: with 8 elements it is 0,
        // 2, 4 or 6, and the value stands one further.
        const std::size_t pair = 2 * (random() % (model.size() / 2));
        b.value_after(pair) = Value::integer(-n);
        model[pair + 1] = Value::integer(-n);
      } else {
        (void)b.values();
      }
      ASSERT_EQ(write(shaped), write(Value::block(model))) << "round " << round << " step " << step;
    }
  }
}

}  // namespace lorvane
