// The fast shortest text of a double against the library's, on the decimals it takes and on
// the doubles it leaves to the library.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "store/shortest_float.h"

namespace lorvane {
namespace {

// Without a format or precision, to_chars gives the shortest text that reads back as the same
// double. It writes no terminating NUL, so the string is built from the returned end pointer.
std::string library_text(double d) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, d).ptr);
}

// The longest shortest form takes 24 characters, as in -2.2250738585072014e-308, so 32 are enough.
std::string fast_text(double d) {
  char buffer[32];
  return std::string(buffer, shortest_float_chars(buffer, d));
}

// Tries both signs, so callers need to pass only one.
void expect_same(double d) {
  ASSERT_EQ(fast_text(d), library_text(d)) << library_text(d);
  ASSERT_EQ(fast_text(-d), library_text(-d)) << library_text(-d);
}

TEST(ShortestFloat, EdgeValuesAsTheLibraryWritesThem) {
  const double max = std::numeric_limits<double>::max();
  // The library takes the shorter of fixed and scientific form, and fixed on a tie. So 100000.0
  // becomes 1e+05 but 123000.0 stays 123000, and 0.0001 becomes 1e-04 while 0.00012, at seven
  // characters either way, stays fixed.
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          0.5,
                          0.1,
                          0.3,
                          12.5,
                          100000.0,
                          123000.0,
                          1e14,
                          1e15,
                          999999999999999.0,
                          1e16,
                          0.0001,
                          0.00012,
                          0.001,
                          1e-5,
                          1e-7,
                          1.5e-7,
                          0.1 + 0.2,
                          1.0 / 3,
                          2.0 / 3,
                          1e21,
                          1e22,
                          1e23,
                          max,
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::denorm_min(),
                          123456789012345.6,
                          12345678901234.5,
                          4503599627370496.5,
                          9007199254740993.0};
  for (double d : cases) expect_same(d);
}

TEST(ShortestFloat, DecimalsOfEveryScaleAsTheLibraryWritesThem) {
  // The fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937_64 random(20261221);
  for (int scale = 0; scale <= 18; ++scale) {
    for (int digits = 1; digits <= 17; ++digits) {
      const auto top = static_cast<std::uint64_t>(std::pow(10.0, digits));
      for (int i = 0; i < 400; ++i) {
        const std::uint64_t m = random() % top;
        char text[48];
        // With m = 125 and scale = 2 the text is 125e-2, read as 1.25. Parsing the decimal gives
        // the double nearest to it; dividing by a power of ten could round more than once.
        std::snprintf(text, sizeof text, "%llue-%d", static_cast<unsigned long long>(m), scale);
        double d = 0;
        std::from_chars(text, text + std::strlen(text), d);
        expect_same(d);
      }
    }
  }
}

TEST(ShortestFloat, RandomDoublesAsTheLibraryWritesThem) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    // Random bits reach the whole exponent range, including the infinities and NaNs, which are
    // skipped.
    if (!std::isfinite(d)) continue;
    expect_same(d);
  }
  // Integers and their halves around the limits of exact integers.
  for (double base : {1e14, 1e15, 9007199254740992.0}) {
    for (int i = -50; i <= 50; ++i) {
      expect_same(base + i);
      // Around 2^53 a half cannot be represented, so the sum rounds to a neighbouring double; both
      // functions still receive the same one.
      expect_same(base + i + 0.5);
    }
  }
}

}  // namespace
}  // namespace lorvane
