// Form and Join: the plain text of values, for messages, file names and text assembly.
#include "store/notation.h"
#include "store/notation_syntax.h"
#include "store/notation_text.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

void form_into(std::string& out, const Value& v);

void form_parts(std::string& out, const Block& block, char separator) {
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (i > 0) out += separator;
    form_into(out, block.at(i));
  }
}

void form_into(std::string& out, const Value& v) {
  if (notation::append_scalar_text(out, v)) return;
  if (v.has_symbol()) {  // words, refinements and issues: the bare spelling
    out += v.spelling();
    return;
  }
  switch (v.kind()) {
    case Kind::String:
    case Kind::File:
      out += v.text();
      break;
    case Kind::Char:
      append_utf8(out, v.as_char());
      break;
    case Kind::Path:
      form_parts(out, v.as_block(), '/');
      break;
    case Kind::Block:
    case Kind::Paren:
      form_parts(out, v.as_block(), ' ');
      break;
    case Kind::Map:
      out += notation::map_pairs_text(v.as_map(), 4);
      break;
    case Kind::Object:
      out += v.as_object()->form();
      break;
    default:  // binary, and any kind without a plain text: its written form
      out += write(v);
      break;
  }
}

}  // namespace

std::string form(const Value& v) {
  std::string out;
  form_into(out, v);
  return out;
}

std::string join(std::span<const Value> values) {
  std::string out;
  for (const auto& v : values) form_into(out, v);
  return out;
}

std::string join(std::initializer_list<Value> values) {
  return join(std::span<const Value>(values.begin(), values.size()));
}

}  // namespace lorvane
