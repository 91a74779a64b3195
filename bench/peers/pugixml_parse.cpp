// Peer: an in-situ DOM parse of the whole file (the buffer is parsed in place, no copy).
#include <pugixml.hpp>

#include <cstdio>

#include "read_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pugixml_parse FILE\n");
    return 2;
  }
  std::vector<char> bytes = read_whole_file(argv[1]);
  if (bytes.empty()) return 1;
  pugi::xml_document doc;
  pugi::xml_parse_result result =
      doc.load_buffer_inplace(bytes.data(), bytes.size() - 1, pugi::parse_default);
  if (!result) {
    std::fprintf(stderr, "pugixml_parse: %s at %td\n", result.description(), result.offset);
    return 1;
  }
  std::printf("%s\n", doc.document_element().name());
  return 0;
}
