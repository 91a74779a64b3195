// The index over `data` against the plain walk it stands in for: random documents over a
// template with nested repeated nodes, #guid slots and marker keys must give the same `data`.
#include <gtest/gtest.h>

#include <random>

#include "parser/parser_fixture.h"
#include "parser/parser_runtime.h"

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

TEST(FillIndexModelTest, SameDataAsThePlainWalk) {
  ParserCase c;
  c.template_text =
      "n: none id: #guid lot: [-p: none g: #guid item: [~q: none n: none part: [s: none !t: "
      "none]]] "
      "contract: [+k: none p: none]";
  // Chains at several depths, so values land in many scopes.
  std::string matching;
  for (const char* key : {"n", "p", "q", "s", "t", "k"}) {
    matching += std::string(key) + ": [";
    for (const char* prefix : {"r", "r lot", "r lot item", "r lot item part", "r contract",
                               "r item", "r part", "r x", "r lot x", "r contract item"}) {
      matching += "\"" + std::string(prefix) + " " + key + "\" ";
    }
    matching += "] ";
  }
  c.matching = matching;
  c.grow = "lot: [\"lot\"] item: [\"item\"] part: [\"part\"] contract: [\"contract\"]";
  c.ignores = "";
  std::mt19937 rng(20240501);
  for (int round = 0; round < 300; ++round) {
    const std::string xml = random_document(rng);
    ParserFixture indexed(c);
    ParserFixture walked(c);
    parser_runtime(walked.session).use_reference_walk = true;
    discard(indexed.parse(xml));  // a refused document must be refused alike: the data tells
    discard(walked.parse(xml));
    ASSERT_EQ(indexed.data_text(), walked.data_text()) << xml;
  }
}

}  // namespace
}  // namespace lorvane::testing
