#include "parser/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "parser/file_identity.h"

namespace lorvane {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32_hex(""), "00000000");
  EXPECT_EQ(crc32_hex("123456789"), "CBF43926");
  EXPECT_EQ(crc32_hex(std::string(64, 'a')),
            crc32_hex(std::string(32, 'a') + std::string(32, 'a')));
  EXPECT_EQ(crc32_ieee("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// The folded CRC equals zlib's for every length around the block sizes it folds by, at every
// offset within a 16-byte block, and for a text of a few megabytes.
TEST(Crc32, FoldingEqualsTheTableMethod) {
  std::mt19937 random(7);
  std::string bytes(3 * 1024 * 1024 + 77, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string_view all(bytes);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t length = 0; length <= 300; ++length) {
      const std::string_view piece = all.substr(offset, length);
      ASSERT_EQ(crc32_ieee(piece), crc32_ieee_by_table(piece))
          << "offset " << offset << " length " << length;
    }
  }
  EXPECT_EQ(crc32_ieee(all), crc32_ieee_by_table(all));
  EXPECT_EQ(crc32_ieee(all.substr(5)), crc32_ieee_by_table(all.substr(5)));
}

// A large text's CRC made in parts on threads and combined is its CRC, whatever the number of
// parts and however the length divides.
TEST(Crc32, PartsOnThreadsCombineToTheWholeCrc) {
  std::mt19937 random(11);
  std::string bytes(17 * 1024 * 1024 + 13, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string_view all(bytes);
  const std::uint32_t whole = crc32_ieee_by_table(all);
  for (const unsigned threads : {1u, 2u, 3u, 4u, 8u, 64u}) {
    EXPECT_EQ(crc32_ieee(all, threads), whole) << threads;
    EXPECT_EQ(crc32_ieee(all.substr(3), threads), crc32_ieee_by_table(all.substr(3))) << threads;
  }
}

}  // namespace
}  // namespace lorvane
