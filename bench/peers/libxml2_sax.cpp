// Peer: a SAX2 pass with empty handlers over the whole file in memory.
#include <libxml/parser.h>

#include <cstdio>

#include "read_file.h"

namespace {
void on_start(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {}
void on_end(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void on_characters(void*, const xmlChar*, int) {}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: libxml2_sax FILE\n");
    return 2;
  }
  std::vector<char> bytes = read_whole_file(argv[1]);
  if (bytes.empty()) return 1;
  xmlSAXHandler handler{};
  // libxml2 calls the namespace-aware startElementNs and endElementNs handlers only when this
  // magic value is set; without it the pass would not reach them.
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = on_start;
  handler.endElementNs = on_end;
  handler.characters = on_characters;
  // The length leaves out the zero byte that read_whole_file appends.
  int rc =
      xmlSAXUserParseMemory(&handler, nullptr, bytes.data(), static_cast<int>(bytes.size() - 1));
  // This frees the library's global state, so it must follow the last libxml2 call; only the saved
  // rc is used after it.
  xmlCleanupParser();
  if (rc != 0) {
    std::fprintf(stderr, "libxml2_sax: parse error %d\n", rc);
    return 1;
  }
  return 0;
}
