#include "parser/file_identity.h"

#include "parser/crc32.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace lorvane {

std::string crc32_hex(std::string_view bytes) {
  return fmt::format("{:08X}", crc32_ieee(bytes));
}

std::string guid_from_hex_digest(std::string_view hex) {
  const std::string_view d = hex.substr(0, 32);
  return fmt::format("{}-{}-{}-{}-{}", d.substr(0, 8), d.substr(8, 4), d.substr(12, 4),
                     d.substr(16, 4), d.substr(20, 12));
}

std::string simple_guid_generator() {
  // The only process-wide state of the engine: a counter that tells apart GUIDs made within
  // the same clock tick, in any session.
  static std::atomic<std::uint64_t> counter{0};
  const auto now = std::chrono::system_clock::now();
  const auto since_epoch = now.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  const std::string text = fmt::format("{:%d-%b-%Y/%H:%M:%S}.{:09d} #{}", fmt::localtime(t),
                                       nanos.count(), counter.fetch_add(1));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02X}", digest[i]);
  return guid_from_hex_digest(hex);
}

}  // namespace lorvane
