// Texts with their hash at hand. The chain text keeps the hash of its folded form in step with
// its pushes (the hash below grows with the text byte by byte), so the rule tables and the
// ignore set find a value's chain without hashing it again for every value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace lorvane {

// FNV-1a over the bytes.
constexpr std::uint64_t kTextHashSeed = 14695981039346656037ull;

constexpr std::uint64_t text_hash_step(std::uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

constexpr std::uint64_t text_hash(std::string_view text, std::uint64_t hash = kTextHashSeed) {
  for (const char c : text) hash = text_hash_step(hash, c);
  return hash;
}

// Byte equality without a library call: the names compared are short. Up to 16 bytes, two
// words that overlap (eight or four bytes each) cover the text.
inline bool same_bytes(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const auto word = [](const char* p, auto width) {
    decltype(width) w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8 && n <= 16) {
    return word(a.data(), std::uint64_t{}) == word(b.data(), std::uint64_t{}) &&
           word(a.data() + n - 8, std::uint64_t{}) == word(b.data() + n - 8, std::uint64_t{});
  }
  if (n >= 4 && n < 8) {
    return word(a.data(), std::uint32_t{}) == word(b.data(), std::uint32_t{}) &&
           word(a.data() + n - 4, std::uint32_t{}) == word(b.data() + n - 4, std::uint32_t{});
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// A number no other call in the process gives: the generations that memos are checked against
// (a memo of one table or cache never matches another's).
std::uint64_t unique_generation();

// A text and its text_hash. The text is either laid out in `text`, or held in pieces elsewhere
// (a chain of names kept as a tree): then `same_as(source, other)` compares it with a laid-out
// text and `text` is empty.
struct HashedText {
  std::string_view text;
  std::uint64_t hash = 0;
  const void* source = nullptr;
  bool (*same_as)(const void* source, std::string_view other) = nullptr;

  bool equals(std::string_view other) const {
    return same_as ? same_as(source, other) : text == other;
  }
};

inline HashedText hashed(std::string_view text) {
  return {text, text_hash(text)};
}

// Hashing and equality that let a string_view or a HashedText find a std::string key without a
// copy (and the latter without hashing).
struct HashedTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return text_hash(s); }
  std::size_t operator()(const HashedText& t) const { return t.hash; }
};

struct HashedTextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  bool operator()(const HashedText& a, std::string_view b) const { return a.equals(b); }
  bool operator()(std::string_view a, const HashedText& b) const { return b.equals(a); }
};

template <typename T>
using HashedTextMap = std::unordered_map<std::string, T, HashedTextHash, HashedTextEqual>;
using HashedTextSet = std::unordered_set<std::string, HashedTextHash, HashedTextEqual>;

}  // namespace lorvane
