/*
 * Turns bytes into fixed-format identifiers: a CRC-32 as hex text, and GUID-shaped strings cut
 * from a SHA-1 digest. For a fresh GUID, the local time down to nanoseconds and a process-wide
 * counter are written out as text, that text is hashed, and the digest's hex is grouped with
 * dashes. Equal text therefore gives an equal GUID, so a generated one differs from the next only
 * through its time and counter.
 */
#include "parser/file_identity.h"

#include "parser/crc32.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace lorvane {

std::string crc32_hex(std::string_view bytes, unsigned threads) {
  return fmt::format("{:08X}", crc32_ieee(bytes, threads));
}

// Needs at least 32 digits for a full 8-4-4-4-12 result; SHA-1 gives 40, and the last 8 are
// dropped. Fewer than 20 make the final substr throw std::out_of_range.
std::string guid_from_hex_digest(std::string_view hex) {
  const std::string_view d = hex.substr(0, 32);
  std::string guid;
  guid.reserve(36);
  guid.append(d.substr(0, 8)).append(1, '-').append(d.substr(8, 4)).append(1, '-');
  guid.append(d.substr(12, 4)).append(1, '-').append(d.substr(16, 4)).append(1, '-');
  guid.append(d.substr(20, 12));
  return guid;
}

namespace {

void append_digits(std::string& out, std::uint64_t value, int width) {
  // Twenty digits hold the largest 64-bit value.
  char digits[20];
  int n = 0;
  // Digits come out lowest first and are appended in reverse. Zero still yields one digit, and
  // width is only a minimum: 7 at width 2 gives "07", 123 gives "123".
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int pad = n; pad < width; ++pad) out += '0';
  while (n > 0) out += digits[--n];
}

// The SHA-1 implementation, fetched once: a digest through EVP_sha1() looks it up every time.
const EVP_MD* sha1() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return fetched ? fetched : EVP_sha1();
}

}  // namespace

std::string guid_time_text(const std::tm& local, long nanoseconds, std::uint64_t counter) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string text;
  text.reserve(48);
  append_digits(text, static_cast<std::uint64_t>(local.tm_mday), 2);
  text += '-';
  // A month outside 0 to 11 reads as "Jan", which keeps the index inside the table.
  text += kMonths[local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0];
  text += '-';
  append_digits(text, static_cast<std::uint64_t>(local.tm_year) + 1900, 4);
  text += '/';
  append_digits(text, static_cast<std::uint64_t>(local.tm_hour), 2);
  text += ':';
  append_digits(text, static_cast<std::uint64_t>(local.tm_min), 2);
  text += ':';
  append_digits(text, static_cast<std::uint64_t>(local.tm_sec), 2);
  text += '.';
  append_digits(text, static_cast<std::uint64_t>(nanoseconds), 9);
  text += " #";
  append_digits(text, counter, 1);
  return text;
}

std::string simple_guid_generator() {
  // The only process-wide state of the engine: a counter that tells apart GUIDs made within
  // the same clock tick, in any session.
  static std::atomic<std::uint64_t> counter{0};
  const auto now = std::chrono::system_clock::now();
  const auto since_epoch = now.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  // What remains after the whole seconds, so it fits the nine-digit fraction.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  const std::string text =
      guid_time_text(fmt::localtime(t), static_cast<long>(nanos.count()), counter.fetch_add(1));
  return guid_of_text(text);
}

std::string guid_of_text(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, sha1(), nullptr);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * std::size_t{length});
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0x3F becomes "3F".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return guid_from_hex_digest(hex);
}

}  // namespace lorvane
