// The index over `data` against the plain walk it stands in for: random documents over a
// template with nested repeated nodes, #guid slots and marker keys must give the same `data`.
#include <gtest/gtest.h>

#include <random>

#include "parser/data_index.h"
#include "parser/parser_fixture.h"
#include "parser/parser_runtime.h"
#include "store/notation.h"

namespace lorvane::testing {
namespace {

std::string random_document(std::mt19937& rng) {
  const char* leaves[] = {"<n>v</n>", "<p>1</p>", "<q>2</q>", "<s>3</s>", "<t>4</t>", "<k>5</k>"};
  const char* opens[] = {"<lot>", "<item>", "<part>", "<contract>", "<x>"};
  const char* closes[] = {"</lot>", "</item>", "</part>", "</contract>", "</x>"};
  std::string xml = "<r>";
  std::vector<int> open;
  std::uniform_int_distribution<int> pick(0, 9);
  for (int i = 0; i < 60; ++i) {
    const int r = pick(rng);
    if (r < 4) {
      xml += leaves[pick(rng) % 6];
    } else if (r < 7 && open.size() < 4) {
      const int t = pick(rng) % 5;
      open.push_back(t);
      xml += opens[t];
    } else if (!open.empty()) {
      xml += closes[open.back()];
      open.pop_back();
    }
  }
  while (!open.empty()) {
    xml += closes[open.back()];
    open.pop_back();
  }
  return xml + "</r>";
}

// Matching rules that take each key at the end of every chain prefix.
std::string matching_at(std::initializer_list<const char*> keys,
                        std::initializer_list<const char*> prefixes) {
  std::string matching;
  for (const char* key : keys) {
    matching += std::string(key) + ": [";
    for (const char* prefix : prefixes) {
      matching += "\"" + std::string(prefix) + " " + key + "\" ";
    }
    matching += "] ";
  }
  return matching;
}

// Parses 300 documents of the generator with the index and with the walk: same `data`.
void expect_same_data_as_the_walk(const ParserCase& c, std::uint32_t seed,
                                  std::string (*document)(std::mt19937&)) {
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    const std::string xml = document(rng);
    ParserFixture indexed(c);
    ParserFixture walked(c);
    parser_runtime(walked.session).use_reference_walk = true;
    discard(indexed.parse(xml));  // a refused document must be refused alike: the data tells
    discard(walked.parse(xml));
    ASSERT_EQ(indexed.data_text(), walked.data_text()) << xml;
  }
}

TEST(FillIndexModelTest, SameDataAsThePlainWalk) {
  ParserCase c;
  c.template_text =
      "n: none id: #guid lot: [-p: none g: #guid item: [~q: none n: none part: [s: none !t: "
      "none]]] "
      "contract: [+k: none p: none]";
  // Chains at several depths, so values land in many scopes.
  c.matching = matching_at({"n", "p", "q", "s", "t", "k"},
                           {"r", "r lot", "r lot item", "r lot item part", "r contract", "r item",
                            "r part", "r x", "r lot x", "r contract item"});
  c.grow = "lot: [\"lot\"] item: [\"item\"] part: [\"part\"] contract: [\"contract\"]";
  c.ignores = "";
  expect_same_data_as_the_walk(c, 20240501, random_document);
}

// Many instances of one node, each given only some of its values, then values at the levels
// above them: each such value belongs in the first instance still missing it, however far back.
std::string sparse_document(std::mt19937& rng) {
  const char* leaves[] = {"<n>v</n>", "<p>1</p>", "<q>2</q>", "<s>3</s>", "<t>4</t>"};
  std::uniform_int_distribution<int> pick(0, 9);
  const auto some_leaves = [&](std::string& xml) {
    for (const char* leaf : leaves) {
      if (pick(rng) < 4) xml += leaf;
    }
  };
  std::string xml = "<r>";
  const int lots = 1 + pick(rng) % 3;
  for (int l = 0; l < lots; ++l) {
    xml += "<lot>";
    const int items = 2 + pick(rng) % 6;
    for (int i = 0; i < items; ++i) {
      xml += "<item>";
      some_leaves(xml);
      if (pick(rng) < 3) {
        xml += "<part>";
        some_leaves(xml);
        xml += "</part>";
      }
      xml += "</item>";
      if (pick(rng) < 3) some_leaves(xml);  // back at the lot's level
    }
    xml += "</lot>";
    some_leaves(xml);  // at the root's level
  }
  return xml + "</r>";
}

TEST(FillIndexModelTest, SparseInstancesAsThePlainWalk) {
  ParserCase c;
  c.template_text =
      "n: none lot: [p: none item: [q: none n: none t: none part: [s: none t: none]]]";
  c.matching =
      matching_at({"n", "p", "q", "s", "t"}, {"r", "r lot", "r lot item", "r lot item part"});
  c.grow = "lot: [\"lot\"] item: [\"item\"] part: [\"part\"]";
  c.ignores = "";
  expect_same_data_as_the_walk(c, 7031, sparse_document);
}

// Instances whose slots are all filled leave the index and come back from their blocks when
// growth adds into them or the fill scope points into them: each document, against the walk.
TEST(FillIndexModelTest, ClosedInstancesComeBackWhenNeeded) {
  ParserCase c;
  c.template_text = "n: none lot: [p: none item: [q: none part: [s: none]]]";
  c.matching =
      "n: [\"r n\" \"r lot item n\"] p: [\"r lot p\" \"r lot item p\"] "
      "q: [\"r lot item q\" \"r lot item part q\"] s: [\"r lot item part s\" \"r lot s\"]";
  c.grow = "lot: [\"lot\"] item: [\"item\"] part: [\"part\"]";
  c.ignores = "";
  struct Case {
    const char* xml;
    const char* data;  // expected `data`, or empty where only the walk's answer is asked for
  };
  const Case cases[] = {
      // The item closes with its q; the part then grows into it.
      {"<r><lot><item><q>1</q><part><s>2</s></part></item></lot></r>",
       "n: none\nlot: [p: none item: [q: \"1\" part: [s: \"2\"]]]"},
      // A closed item of an earlier lot, a second lot's item after it: values go to the newest.
      {"<r><lot><item><q>1</q></item></lot><lot><p>3</p><item><q>4</q><part><s>5</s></part>"
       "<part><s>6</s></part></item></lot></r>",
       ""},
      // Closed parts, then values whose slots are all taken, then a new part in the same item.
      {"<r><lot><item><q>1</q><part><s>2</s></part><part><s>3</s></part><q>9</q><s>8</s>"
       "<part><s>4</s></part></item><item><part><s>7</s></part></item></lot><n>x</n></r>",
       ""},
  };
  for (const Case& k : cases) {
    ParserFixture indexed(c);
    ParserFixture walked(c);
    parser_runtime(walked.session).use_reference_walk = true;
    EXPECT_FALSE(indexed.parse(k.xml)) << k.xml;
    EXPECT_FALSE(walked.parse(k.xml)) << k.xml;
    EXPECT_EQ(indexed.data_text(), walked.data_text()) << k.xml;
    if (*k.data) {
      EXPECT_EQ(indexed.data_text(), k.data) << k.xml;
    }
  }
}

// An instance added to an earlier branch holds the first open slot from then on, before the
// one the index knew as first: values go there, then on to the later branch.
TEST(FillIndexModelTest, AnInstanceAddedEarlierTakesTheNextValue) {
  struct Case {
    const char* data;
    std::vector<int> parent;  // position path of the block that gets the new instance
    const char* instance;
    const char* expected;  // after placing "x" and then "y" for q from the root
  };
  const Case cases[] = {
      {"lot: [item: [q: \"1\"]] lot: [item: [q: none]]",
       {2},
       "[q: none]",
       "lot: [item: [q: \"1\"] item: [q: \"x\"]] lot: [item: [q: \"y\"]]"},
      {"lot: [item: [q: \"1\"]] lot: [item: [part: [q: none]]]",
       {2, 2},
       "[part: [q: none]]",
       "lot: [item: [q: \"1\" item: [part: [q: \"x\"]]]] lot: [item: [part: [q: \"y\"]]]"},
      // Added after the open slot: the earlier slot still comes first.
      {"lot: [item: [q: none]] lot: [item: [q: \"1\"]]",
       {4},
       "[q: none]",
       "lot: [item: [q: \"x\"]] lot: [item: [q: \"1\"] item: [q: \"y\"]]"},
  };
  const std::uint32_t q = intern("q")->folded_id;
  for (const Case& k : cases) {
    Value data = read_as_block(k.data).value;
    DataIndex index;
    index.reset(data);
    DataIndex::Node* parent = index.resolve(k.parent);
    ASSERT_NE(parent, nullptr) << k.data;
    index.append_instance(parent, Value::set_word("item"), read(k.instance).value);
    EXPECT_TRUE(index.place(index.root(), q, Value::string("x"), ""));
    EXPECT_TRUE(index.place(index.root(), q, Value::string("y"), ""));
    EXPECT_FALSE(index.place(index.root(), q, Value::string("z"), ""));
    EXPECT_EQ(write_only(data), k.expected) << k.data;
  }
}

}  // namespace
}  // namespace lorvane::testing
