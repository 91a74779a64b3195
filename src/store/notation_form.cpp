// Form and Join: the plain text of values, for messages, file names and text assembly.
#include "store/notation.h"
#include "store/notation_syntax.h"
#include "store/notation_text.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

void form_into(std::string& out, const Value& v);

void form_parts(std::string& out, const Block& block, char separator) {
  for (std::size_t i = 0; i < block.values.size(); ++i) {
    if (i > 0) out += separator;
    form_into(out, block.values[i]);
  }
}

void form_into(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      out += "none";
      break;
    case Kind::Logic:
      out += v.as_logic() ? "true" : "false";
      break;
    case Kind::Integer:
      out += std::to_string(v.as_integer());
      break;
    case Kind::Float:
      out += notation::float_text(v.as_float());
      break;
    case Kind::String:
    case Kind::File:
      out += v.text();
      break;
    case Kind::Word:
    case Kind::SetWord:
    case Kind::LitWord:
    case Kind::GetWord:
    case Kind::Refinement:
    case Kind::Issue:
      out += v.spelling();
      break;
    case Kind::Char:
      append_utf8(out, v.as_char());
      break;
    case Kind::Date:
      out += notation::date_text(v.as_date());
      break;
    case Kind::Time:
      out += notation::time_text(v.as_time());
      break;
    case Kind::Tuple:
      out += notation::tuple_text(v.as_tuple());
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
    case Kind::Binary:
      out += write(v);
      break;
    case Kind::Object:
      out += v.as_object()->form();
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
