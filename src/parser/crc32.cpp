#include "parser/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/parallel_pieces.h"

namespace lorvane {

namespace {

// zlib from `crc` on; it takes lengths as uInt, so a large text goes in pieces.
std::uint32_t crc32_by_table(std::uint32_t crc, std::string_view bytes) {
  uLong value = crc;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - pos, std::size_t{1} << 30);
    value = crc32(value, reinterpret_cast<const Bytef*>(bytes.data() + pos), static_cast<uInt>(n));
    pos += n;
  }
  return static_cast<std::uint32_t>(value);
}

#if defined(__x86_64__)

[[gnu::target("pclmul,sse4.1")]] inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the two folding constants of k (its low and its high half), added to `next`.
[[gnu::target("pclmul,sse4.1")]] inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Folds a whole number of 16-byte blocks, at least four, into the CRC register `crc` (the
// inverted CRC, as the table method keeps it). The constants are x^(k) mod P for the folding
// distances of 512, 128 and 64 bits, then P and its Barrett quotient, all bit-reflected.
[[gnu::target("pclmul,sse4.1")]] std::uint32_t fold_blocks(const unsigned char* p,
                                                           std::size_t length, std::uint32_t crc) {
  alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  length -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  for (; length >= 64; p += 64, length -= 64) {
    x1 = fold(x1, k, load(p));
    x2 = fold(x2, k, load(p + 16));
    x3 = fold(x3, k, load(p + 32));
    x4 = fold(x4, k, load(p + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = fold(x1, k, x2);
  x1 = fold(x1, k, x3);
  x1 = fold(x1, k, x4);
  for (; length >= 16; p += 16, length -= 16) x1 = fold(x1, k, load(p));

  // 128 bits to 64, then Barrett reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00), _mm_srli_si128(x, 4));
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), k, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

bool has_carry_less_multiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

std::uint32_t crc32_ieee_by_table(std::string_view bytes) {
  return crc32_by_table(0, bytes);
}

std::uint32_t crc32_ieee(std::string_view bytes) {
#if defined(__x86_64__)
  if (bytes.size() >= 64 && has_carry_less_multiply()) {
    const std::size_t blocks = bytes.size() & ~std::size_t{15};
    const std::uint32_t crc =
        ~fold_blocks(reinterpret_cast<const unsigned char*>(bytes.data()), blocks, ~0u);
    return crc32_by_table(crc, bytes.substr(blocks));
  }
#endif
  return crc32_by_table(0, bytes);
}

std::uint32_t crc32_ieee(std::string_view bytes, unsigned threads) {
  // Below a few megabytes a thread costs more than it saves.
  constexpr std::size_t kLeastPart = std::size_t{4} << 20;
  const EqualParts parts(bytes.size(), kLeastPart, threads);
  if (parts.count() <= 1) return crc32_ieee(bytes);
  std::vector<std::uint32_t> crcs(parts.count());
  for_each_piece(parts.count(), threads, [&](std::size_t i) {
    crcs[i] = crc32_ieee(bytes.substr(parts.begin(i), parts.length(i)));
  });
  // The CRC of the parts one after the other, from each part's CRC and length.
  uLong crc = crcs[0];
  for (std::size_t i = 1; i < parts.count(); ++i)
    crc = crc32_combine(crc, crcs[i], static_cast<z_off_t>(parts.length(i)));
  return static_cast<std::uint32_t>(crc);
}

}  // namespace lorvane
