// Strings whose text lies in a document's arena: they read, compare and write as the strings
// that own their text, survive the arena's handle, and never let one value's change reach
// another.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/notation.h"
#include "store/text_arena.h"
#include "store/value.h"

namespace lorvane {
namespace {

TEST(ValueTextArenaTest, ReadsComparesAndWritesAsAnOwnedString) {
  const std::string long_text(100 * 1024, 'x');  // above the size that gets a block of its own
  for (const std::string& text :
       {std::string(), std::string("a"), std::string("Заказ \"1\""), long_text}) {
    auto arena = std::make_shared<TextArena>();
    const Value shared = arena_string(arena, text);
    const Value owned = Value::string(text);
    ASSERT_TRUE(shared.is_string());
    EXPECT_TRUE(shared.has_shared_text());
    EXPECT_EQ(shared.text(), text);
    EXPECT_TRUE(strict_equal(shared, owned));
    EXPECT_TRUE(equal(shared, owned));
    EXPECT_EQ(write(shared), write(owned));
    EXPECT_EQ(form(shared), form(owned));
  }
}

TEST(ValueTextArenaTest, TextsStayPutAcrossBlocksAndOutliveTheHandle) {
  auto arena = std::make_shared<TextArena>();
  std::vector<Value> values;
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    texts.push_back(std::to_string(i) +
                    std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
    values.push_back(arena_string(arena, texts.back()));
  }
  EXPECT_GT(arena->bytes(), 256u * 1024u);  // more than one block was taken
  arena.reset();                            // the values keep the arena
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i].text(), texts[i]) << i;
}

// A value finds its chunk from its text's address, so the texts at a chunk's edges matter: one
// that fills the chunk to its last byte, an empty one after it (which must not point past the
// end, into the next chunk's range), and a long text in a chunk of its own.
TEST(ValueTextArenaTest, TextsAtTheEdgesOfAChunkKeepTheirChunk) {
  const std::size_t quarter = SharedTextChunk::room_of_one_unit() / 4;  // fits four to a chunk
  std::vector<Value> kept;
  std::vector<std::string> texts;
  {
    auto arena = std::make_shared<TextArena>();
    for (char letter : std::string("abcd")) {
      texts.emplace_back(quarter, letter);
      kept.push_back(arena_string(arena, texts.back()));
    }
    texts.emplace_back();
    kept.push_back(arena_string(arena, texts.back()));
    texts.emplace_back(quarter + 1, 'e');  // a chunk of its own
    kept.push_back(arena_string(arena, texts.back()));
    texts.emplace_back("f");  // the next chunk
    kept.push_back(arena_string(arena, texts.back()));
  }
  // Only the values hold the chunks now; each one drops its hold as it goes.
  while (!kept.empty()) {
    for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i].text(), texts[i]) << i;
    kept.erase(kept.begin());
    texts.erase(texts.begin());
  }
}

TEST(ValueTextArenaTest, AChangeGoesToTheChangedValueOnly) {
  auto arena = std::make_shared<TextArena>();
  Value changed = arena_string(arena, "abc");
  const Value other = changed;
  const Value copied = copy(changed);
  changed.as_string() += "d";
  EXPECT_FALSE(changed.has_shared_text());
  EXPECT_EQ(changed.text(), "abcd");
  EXPECT_EQ(other.text(), "abc");
  EXPECT_EQ(copied.text(), "abc");
  EXPECT_TRUE(copied.has_shared_text());  // an unchanged text is shared, not copied

  // as_string() on a const value gives it a text of its own with the same content.
  const Value read = arena_string(arena, "xyz");
  EXPECT_EQ(read.as_string(), "xyz");
  EXPECT_FALSE(read.has_shared_text());
}

TEST(ValueTextArenaTest, KeptInArenaMovesOnlyOwnedStrings) {
  auto arena = std::make_shared<TextArena>();
  Value owned = Value::string("text");
  owned.set_new_line(true);
  const Value kept = kept_in_arena(arena, owned);
  EXPECT_TRUE(kept.has_shared_text());
  EXPECT_EQ(kept.text(), "text");
  EXPECT_TRUE(kept.new_line());
  for (const Value& other : {Value::integer(3), Value::word("none"), Value::file("a.xml"), kept}) {
    const Value same = kept_in_arena(arena, other);
    EXPECT_TRUE(strict_equal(same, other));
    EXPECT_EQ(same.kind(), other.kind());
  }
}

TEST(ValueTextArenaTest, AsAMapKeyFindsTheOwnedSpelling) {
  auto arena = std::make_shared<TextArena>();
  Map m;
  m.put(arena_string(arena, "Key"), Value::integer(1));
  const Value* found = m.find(Value::string("key"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->as_integer(), 1);
}

// Rows let go of together give their chunks' holds back in runs. The rows' texts come from more
// chunks than are gathered at once, interleaved; some rows are also held elsewhere, and some
// chunks are held only by rows. What stays held still reads its text; what goes is freed once
// (the sanitizer build sees a text read after its chunk went, or a chunk never freed).
TEST(ValueTextArenaTest, RowsLetGoOfTogetherKeepWhatOthersHold) {
  const std::size_t quarter = SharedTextChunk::room_of_one_unit() / 4;  // four to a chunk
  constexpr int kTexts = 28;                                            // seven chunks
  std::vector<std::string> texts;
  std::vector<Value> values;
  {
    auto arena = std::make_shared<TextArena>();
    for (int i = 0; i < kTexts; ++i) {
      texts.emplace_back(quarter, static_cast<char>('a' + i % 26));
      texts.back() += std::to_string(i);
      values.push_back(arena_string(arena, texts.back()));
    }
  }
  const auto text_of = [&](int row, int column) { return (row * (column + 3) * 7) % kTexts; };
  std::vector<Value> rows;
  std::vector<Value> held_elsewhere;
  for (int r = 0; r < 200; ++r) {
    rows.push_back(Value::block({values[static_cast<std::size_t>(text_of(r, 0))], Value::integer(r),
                                 values[static_cast<std::size_t>(text_of(r, 1))],
                                 Value::block({values[static_cast<std::size_t>(text_of(r, 2))]}),
                                 Value::string("own " + std::to_string(r))}));
    if (r % 3 == 0) held_elsewhere.push_back(rows.back());
  }
  // Each text's chunk; the chunks still held by the first half of the texts lose exactly the
  // holds of the rows that nothing else holds.
  const auto chunk_of = [&](int text) {
    return &SharedTextChunk::header_of(values[static_cast<std::size_t>(text)].text().data());
  };
  std::vector<PayloadHeader*> chunks;
  for (int i = 0; i < kTexts; ++i) chunks.push_back(chunk_of(i));
  values.resize(kTexts / 2);  // the last chunks are now held by rows alone
  std::map<PayloadHeader*, std::uint32_t> expected;
  for (int i = 0; i < kTexts / 2; ++i) expected[chunks[static_cast<std::size_t>(i)]] = 0;
  for (auto& [chunk, count] : expected) count = chunk->holders.load();
  for (int r = 0; r < 200; ++r) {
    if (r % 3 == 0) continue;
    for (int column = 0; column < 3; ++column) {
      const auto found = expected.find(chunks[static_cast<std::size_t>(text_of(r, column))]);
      if (found != expected.end()) --found->second;
    }
  }

  Value::release_all(rows);
  for (const Value& row : rows) EXPECT_TRUE(row.is_none());
  for (const auto& [chunk, count] : expected) EXPECT_EQ(chunk->holders.load(), count);
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i].text(), texts[i]);
  for (std::size_t k = 0; k < held_elsewhere.size(); ++k) {
    const int r = static_cast<int>(k) * 3;
    const Block& row = held_elsewhere[k].as_block();
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row.at(0).text(), texts[static_cast<std::size_t>(text_of(r, 0))]);
    EXPECT_EQ(row.at(1).as_integer(), r);
    EXPECT_EQ(row.at(2).text(), texts[static_cast<std::size_t>(text_of(r, 1))]);
    EXPECT_EQ(row.at(3).as_block().at(0).text(), texts[static_cast<std::size_t>(text_of(r, 2))]);
    EXPECT_EQ(row.at(4).text(), "own " + std::to_string(r));
  }
}

}  // namespace
}  // namespace lorvane
