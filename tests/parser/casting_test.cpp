// Casting of scanned texts to numbers: the decimal reader must give the very bits strtod gives
// in the C locale for every text it accepts, and refuse the same texts.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "parser/casting.h"
#include "store/notation.h"

namespace lorvane::testing {
namespace {

// strtod over the whole text, as the cast read it before: nothing when it overflows.
std::optional<double> strtod_of(const std::string& text) {
  errno = 0;
  const double d = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(d)) return std::nullopt;
  return d;
}

std::string bits(double d) {
  return std::to_string(std::bit_cast<std::uint64_t>(d)) + " (" + std::to_string(d) + ")";
}

TEST(CastingTest, FloatsHaveTheBitsOfStrtod) {
  const char* accepted[] = {
      "0", "-0", "+0", "-0.0", "+1.5", "1.5", "0.1", "0.30000000000000004", "00012", ".5", "5.",
      "-.5e1", "1E5", "1e+5", "1e-5", "123456789012345678", "-123456789012345678",
      "1234567890123456789",  // one digit more than the exact integer path takes
      "999999999999999999",   // 18 digits that round
      "9007199254740993", "-9007199254740993",
      "9007199254740995",  // halfway cases
      "18446744073709551617", "1e308", "1.7976931348623157e308", "1.7976931348623158e308",
      "4.9e-324", "3e-324", "2e-324", "1e-400",
      "-1e-400",  // below the smallest double
      "2.2250738585072011e-308", "2.2250738585072014e-308", "0.000000000000000000000000000001",
      "3.141592653589793238462643383279502884197169399375105820974944592307816406286208998628",
      "100000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
      "7.2057594037927933e16", "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203124", "42.000", "-0e10",
      // Around the short path's limits: 2^53 digits, powers of ten up to 1e22, 19 digits.
      "9007199254740992", "9007199254740992.0", "900719925474099.3", "1e22", "1e23", "1.5e-22",
      "123.456e-20", "123.456e-21", "0.1e23", "1234567890123456789e-3", "0.0000000000000000001",
      "4.35", "0.3", "2.675", "1.0000000000000002", "1e0", "1E-0", "-1e-22", "1e-999"};
  for (const char* text : accepted) {
    const auto expected = strtod_of(text);
    const auto cast = cast_value(CastAction::ToFloat, Value::string(text));
    const std::string got = cast ? bits(cast->as_float()) : "nothing";
    EXPECT_EQ(got, expected ? bits(*expected) : "nothing") << text;
  }
  const char* overflowing[] = {"1e309", "-1e309", "1.7976931348623159e308", "1e99999", "12e999"};
  for (const char* text : overflowing) {
    EXPECT_EQ(cast_value(CastAction::ToFloat, Value::string(text)), std::nullopt) << text;
  }
  const char* refused[] = {"",     "+",   "-",   ".",   "e5",  "1e",  "1e+",   "1.2.3", " 1", "1 ",
                           "0x10", "inf", "nan", "1,5", "--1", "+-1", "1e5.0", "1_000", "١٢"};
  for (const char* text : refused) {
    EXPECT_EQ(cast_value(CastAction::ToFloat, Value::string(text)), std::nullopt) << text;
  }
}

// Random short decimals, where the reader takes its exact path most often, against strtod.
TEST(CastingTest, RandomDecimalsHaveTheBitsOfStrtod) {
  std::mt19937 random(20261221);
  const auto below = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  for (int round = 0; round < 100000; ++round) {
    std::string text = below(4) == 0 ? "-" : "";
    const int whole = below(18);
    const int fraction = below(4) == 0 ? 0 : below(18);
    for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + below(10));
    if (fraction > 0 || whole == 0) text += '.';
    for (int i = 0; i < fraction || (whole == 0 && i == 0); ++i)
      text += static_cast<char>('0' + below(10));
    if (below(3) == 0) text += "e" + std::to_string(below(61) - 30);
    const auto cast = cast_value(CastAction::ToFloat, Value::string(text));
    const auto expected = strtod_of(text);
    ASSERT_TRUE(cast && expected) << text;
    ASSERT_EQ(bits(cast->as_float()), bits(*expected)) << text;
  }
}

TEST(CastingTest, IntegersTruncateInRange) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"-42.9", -42},
      {"0.99", 0},
      {"-0", 0},
      {"1e3", 1000},
      {"2147483647", 2147483647},
      {"2147483647.9", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"forty-two", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto cast = cast_value(CastAction::ToInteger, Value::string(c.text));
    if (!c.expected) {
      EXPECT_EQ(cast, std::nullopt) << c.text;
      continue;
    }
    ASSERT_TRUE(cast && cast->is_integer()) << c.text;
    EXPECT_EQ(cast->as_integer(), *c.expected) << c.text;
  }
}

// A logic cast reads the words in any letter case, also where folding changes a text's length
// ("\u017F", the long s, folds to "s"); any other text has no logic value.
TEST(CastingTest, LogicWordsInAnyLetterCase) {
  const struct {
    const char* text;
    const char* expected;  // the written logic value, "none", or null for no cast
  } cases[] = {{"TRUE", "true"},    {"Yes", "true"},      {"on", "true"},
               {"fAlse", "false"},  {"NO", "false"},      {"Off", "false"},
               {"None", "none"},    {"ye\u017F", "true"}, {"fal\u017Fe", "false"},
               {"\u017F", nullptr}, {"yes ", nullptr},    {"o", nullptr},
               {"truer", nullptr},  {"", nullptr}};
  for (const auto& c : cases) {
    const auto cast = cast_text(CastAction::ToLogic, c.text);
    if (!c.expected) {
      EXPECT_EQ(cast, std::nullopt) << c.text;
      continue;
    }
    ASSERT_TRUE(cast) << c.text;
    EXPECT_EQ(form(*cast), c.expected) << c.text;
  }
}

// The fill casts a scanned text straight from its bytes; that must equal the cast of the string.
TEST(CastingTest, ATextCastsAsItsString) {
  const char* texts[] = {"true", "YES", "On", "off", "No", "none",       "NONE", "maybe", "",
                         "1.5",  "-0",  "42", "1e3", "x",  "2147483648", "-7.5", "1e999", " 1"};
  for (const CastAction action :
       {CastAction::ToInteger, CastAction::ToFloat, CastAction::ToLogic}) {
    for (const char* text : texts) {
      const auto from_text = cast_text(action, text);
      const auto from_value = cast_value(action, Value::string(text));
      ASSERT_EQ(from_text.has_value(), from_value.has_value()) << text;
      if (from_text) {
        EXPECT_TRUE(strict_equal(*from_text, *from_value)) << text;
      }
    }
  }
}

}  // namespace
}  // namespace lorvane::testing
