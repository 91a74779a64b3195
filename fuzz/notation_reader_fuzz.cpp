// Reads arbitrary text as notation. Whatever reads must write and read back to a strictly equal
// value with the same line-break marks, in both the plain and the "only" form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/notation.h"
#include "store/notation_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  lorvane::ReadResult first = lorvane::read(text);
  if (!first.ok()) {
    (void)first.error->text();
    return 0;
  }
  lorvane::ReadResult again = lorvane::read(lorvane::write(first.value));
  if (!again.ok() || !lorvane::strict_equal_with_new_lines(first.value, again.value)) std::abort();

  lorvane::ReadResult block = lorvane::read_as_block(text);
  if (!block.ok()) std::abort();
  lorvane::ReadResult saved = lorvane::read_as_block(lorvane::write_only(block.value));
  if (!saved.ok() || !lorvane::strict_equal_with_new_lines(block.value, saved.value)) std::abort();
  (void)lorvane::form(first.value);
  return 0;
}
