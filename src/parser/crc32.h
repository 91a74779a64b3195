// The CRC-32 of IEEE 802.3 (the one zlib computes), folded 64 bytes a step with carry-less
// multiplication where the processor has it, and through zlib elsewhere and for the tail.
#pragma once

#include <cstdint>
#include <string_view>

namespace lorvane {

std::uint32_t crc32_ieee(std::string_view bytes);
// The same, a large text cut into parts whose CRCs are made on up to `threads` threads and then
// combined.
std::uint32_t crc32_ieee(std::string_view bytes, unsigned threads);

// The same through zlib alone: the reference the folding is checked against.
std::uint32_t crc32_ieee_by_table(std::string_view bytes);

}  // namespace lorvane
