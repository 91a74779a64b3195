// Peer: an expat pass with empty handlers over the whole file in memory.
#include <expat.h>

#include <cstdio>

#include "read_file.h"

namespace {
void XMLCALL on_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL on_end(void*, const XML_Char*) {}
void XMLCALL on_characters(void*, const XML_Char*, int) {}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: expat_parse FILE\n");
    return 2;
  }
  std::vector<char> bytes = read_whole_file(argv[1]);
  // An empty buffer means the file could not be opened or held no bytes; a successful read has at
  // least one byte.
  if (bytes.empty()) return 1;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_characters);
  // The buffer ends with an added zero byte, so a 10-byte file arrives as 11 and is parsed with
  // length 10. The final 1 marks this as the last piece, which makes expat report elements still
  // open at the end as an error.
  int ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size() - 1), 1);
  if (ok == XML_STATUS_ERROR) {
    std::fprintf(stderr, "expat_parse: %s at line %lu\n", XML_ErrorString(XML_GetErrorCode(parser)),
                 static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
  }
  XML_ParserFree(parser);
  return ok == XML_STATUS_ERROR ? 1 : 0;
}
