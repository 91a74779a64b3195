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

}  // namespace
}  // namespace lorvane
