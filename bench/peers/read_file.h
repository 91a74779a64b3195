// Reads a whole file into a buffer with one spare byte for a terminating zero, as the in-situ
// parsers need. Shared by the peer drivers so each measures the same read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<char> read_whole_file(const char* path) {
  std::vector<char> bytes;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return bytes;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size) + 1);
    size_t got = std::fread(bytes.data(), 1, static_cast<size_t>(size), f);
    bytes.resize(got + 1);
    bytes[got] = '\0';
  }
  std::fclose(f);
  return bytes;
}
