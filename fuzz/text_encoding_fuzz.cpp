// Converting any bytes to UTF-8 must not crash or hang: whatever the mark or the declaration
// says, the result is the input unchanged (an encoding the converter does not know), the input
// without a UTF-8 mark, or a conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parser/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string before = text;
  std::size_t mark = 0;
  const bool converts = lorvane::declared_encoding(before, mark).has_value();
  const auto problem = lorvane::convert_to_utf8(text);
  if (problem && text != before) std::abort();
  if (!converts && text != before.substr(mark)) std::abort();
  return 0;
}
