// A file read in parts on threads gives the bytes read whole, for sizes below, at and around
// the size from which it is cut; a file that cannot be opened gives nothing.
#include "parser/file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace lorvane {
namespace {

TEST(FileBytes, PartsOnThreadsReadTheWholeFile) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("lorvane-file-bytes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  std::mt19937 random(11);
  std::string bytes((std::size_t{41} << 20) + 3, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::size_t mb = std::size_t{1} << 20;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, 16 * mb - 1, 16 * mb, 16 * mb + 1,
                           24 * mb + 7, bytes.size()}) {
    const auto path = (dir / ("f" + std::to_string(size))).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    const std::string_view expected(bytes.data(), size);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      const auto read = read_file_bytes(path, threads);
      ASSERT_TRUE(read.has_value()) << size << ", " << threads;
      EXPECT_EQ(read->size(), size) << threads;
      EXPECT_TRUE(*read == expected) << size << ", " << threads;
    }
    std::filesystem::remove(path);
  }
  EXPECT_FALSE(read_file_bytes((dir / "missing").string(), 4).has_value());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lorvane
