// The acceptor evaluator on any body and input must not crash, hang or grow without bound, and
// yields only a text, an integer, a float, a logic value or nothing. The first line of the
// input is the body, the rest the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "parser/acceptor.h"
#include "store/notation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = text.find('\n');
  const std::string_view body_text = text.substr(0, nl);
  const std::string_view input = nl == std::string_view::npos ? "" : text.substr(nl + 1);
  const lorvane::ReadResult body = lorvane::read_as_block(body_text);
  if (!body.ok()) return 0;
  const lorvane::Value result = lorvane::evaluate_acceptor_as_function(
      body.value, lorvane::Value::string(std::string(input)));
  if (!(result.is_none() || result.is_string() || result.is_integer() || result.is_float() ||
        result.is_logic()))
    std::abort();
  return 0;
}
