// The scanning floor: reads the file and counts '<' with memchr, the least any XML scanner
// must do over the same bytes.
#include <cstdio>
#include <cstring>

#include "read_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: memchr_scan FILE\n");
    return 2;
  }
  std::vector<char> bytes = read_whole_file(argv[1]);
  if (bytes.empty()) {
    std::fprintf(stderr, "memchr_scan: cannot read %s\n", argv[1]);
    return 1;
  }
  const char* p = bytes.data();
  const char* end = p + bytes.size() - 1;
  long tags = 0;
  while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) !=
         nullptr) {
    ++tags;
    ++p;
  }
  std::printf("%ld\n", tags);
  return 0;
}
