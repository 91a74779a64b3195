// The identity of a parse: the file's CRC-32 (a byte-identical file is not parsed twice in a
// row) and the GUID every #guid slot receives.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace lorvane {

// The CRC-32 (IEEE 802.3) of the bytes as 8 upper-case hexadecimal digits, made on up to
// `threads` threads.
std::string crc32_hex(std::string_view bytes, unsigned threads = 1);

// simple-guid-generator: the SHA-1 of the local time with sub-second precision and a
// per-process counter (so that two parses within one clock tick differ), as 40 upper-case
// hexadecimal digits cut to 32 and grouped 8-4-4-4-12.
std::string simple_guid_generator();

// The text simple_guid_generator digests: "21-Dec-2026/19:24:39.000000123 #7" (the month's
// English abbreviation, whatever the locale).
std::string guid_time_text(const std::tm& local, long nanoseconds, std::uint64_t counter);

// The SHA-1 of the text, as simple_guid_generator gives it.
std::string guid_of_text(std::string_view text);

// The grouping alone, for a digest text of at least 32 hexadecimal digits.
std::string guid_from_hex_digest(std::string_view hex);

}  // namespace lorvane
