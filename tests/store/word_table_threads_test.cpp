// The word table shared by sessions on several threads: every thread gets the same symbol for
// a spelling, spellings that differ only in case share one folded id, and a spelling first met
// on one thread is found by the others.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "store/value.h"

namespace lorvane {
namespace {

TEST(WordTableThreads, EveryThreadSeesOneSymbolPerSpelling) {
  constexpr int kThreads = 8;
  constexpr int kWords = 2000;
  // Spellings no other test makes, in three letter cases, and Cyrillic ones that fold.
  auto spelling = [](int word, int variant) {
    std::string base = "threadword" + std::to_string(word);
    if (variant == 1) base[0] = 'T';
    if (variant == 2) base = "ТЕГ" + std::to_string(word);
    if (variant == 3) base = "тег" + std::to_string(word);
    return base;
  };
  std::vector<std::vector<const Symbol*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWords; ++i) {
        // Each thread walks the words in its own order, so new spellings meet on all threads.
        const int w = (i * 7 + t * 131) % kWords;
        for (int v = 0; v < 4; ++v) {
          const Symbol* s = intern(spelling(w, v));
          seen[t].push_back(s);
          EXPECT_EQ(folded_id_of(spelling(w, v)), s->folded_id);
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  for (int w = 0; w < kWords; ++w) {
    const Symbol* lower = intern(spelling(w, 0));
    const Symbol* upper = intern(spelling(w, 1));
    EXPECT_NE(lower, upper);
    EXPECT_EQ(lower->folded_id, upper->folded_id);
    EXPECT_EQ(intern(spelling(w, 2))->folded_id, intern(spelling(w, 3))->folded_id);
    EXPECT_EQ(lower->spelling, spelling(w, 0));
  }
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWords; ++i) {
      const int w = (i * 7 + t * 131) % kWords;
      for (int v = 0; v < 4; ++v) ASSERT_EQ(seen[t][i * 4 + v], intern(spelling(w, v)));
    }
  }
}

}  // namespace
}  // namespace lorvane
