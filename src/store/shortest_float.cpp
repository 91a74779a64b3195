#include "store/shortest_float.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace lorvane {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Decimals below 10^15 have at most 15 significant digits: two of them never read back as
// the same double, so the one that reads back as `d` is its shortest text.
constexpr double kDigitsBelow = 1e15;

// The decimal m / 10^scale that reads back as `d`, with m below 10^15 and no trailing zero;
// false when `d` has none.
bool short_decimal(double d, std::uint64_t& digits, int& scale) {
  const double magnitude = std::fabs(d);
  if (!(magnitude < kDigitsBelow) || magnitude == 0) return false;
  for (int k = 0; k < static_cast<int>(std::size(kPowersOfTen)); ++k) {
    const double scaled = magnitude * kPowersOfTen[k];
    if (!(scaled < kDigitsBelow)) return false;
    const auto m = static_cast<std::uint64_t>(scaled);
    if (static_cast<double>(m) != scaled) continue;
    // Both operands are exact, so the quotient is the double nearest to m / 10^k: the double
    // that text reads back as.
    if (static_cast<double>(m) / kPowersOfTen[k] != magnitude) continue;
    digits = m;
    scale = k;
    while (digits % 10 == 0) {
      digits /= 10;
      --scale;
    }
    return true;
  }
  return false;
}

}  // namespace

char* shortest_float_chars(char* buffer, double d) {
  std::uint64_t digits = 0;
  int scale = 0;
  if (short_decimal(d, digits, scale)) {
    char text_buffer[24];
    const char* text = text_buffer;
    const char* text_end = std::to_chars(text_buffer, text_buffer + sizeof text_buffer, digits).ptr;
    const int count = static_cast<int>(text_end - text);
    const int exponent = count - 1 - scale;  // of the scientific form d.ddde±XX
    const int fixed_length = exponent >= 0 ? exponent + 1 + (scale > 0 ? 1 + scale : 0) : 2 + scale;
    const int scientific_length =
        count + (count > 1 ? 1 : 0) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
    // The fixed form where it is the shorter; the other cases go to the library.
    if (fixed_length < scientific_length) {
      char* out = buffer;
      if (d < 0) *out++ = '-';
      if (scale <= 0) {
        out = std::copy(text, text_end, out);
        out = std::fill_n(out, -scale, '0');
      } else if (scale < count) {
        out = std::copy(text, text_end - scale, out);
        *out++ = '.';
        out = std::copy(text_end - scale, text_end, out);
      } else {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, scale - count, '0');
        out = std::copy(text, text_end, out);
      }
      return out;
    }
  }
  return std::to_chars(buffer, buffer + 32, d).ptr;
}

char* pointed_float_chars(char* buffer, double d) {
  char* end = shortest_float_chars(buffer, d);
  char* exponent = std::find_if(buffer, end, [](char c) { return c == 'e' || c == 'E'; });
  if (std::find(buffer, exponent, '.') != exponent) return end;
  std::copy_backward(exponent, end, end + 2);
  exponent[0] = '.';
  exponent[1] = '0';
  return end + 2;
}

}  // namespace lorvane
