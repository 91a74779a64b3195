// The notation writer. Whatever it writes reads back to a strictly equal value with the same
// line-break marks; the layout follows the marks (a marked value starts a new line, indented one
// step per enclosing block), maps put one pair per line.
#include <cmath>
#include <cstdio>

#include "store/notation.h"
#include "store/notation_syntax.h"
#include "store/notation_text.h"
#include "store/shortest_float.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace notation {

// NaN and the infinities are answered first because pointed_float_chars takes finite numbers only.
// It returns the end of the text it wrote, so the string is built from a pointer range and needs
// no terminator. The forced decimal point tells a float from an integer: 12 as a float gives
// "12.0", while Kind::Integer writes "12".
std::string float_text(double d) {
  if (std::isnan(d)) return "1.#NaN";
  if (std::isinf(d)) return d < 0 ? "-1.#INF" : "1.#INF";
  char buffer[40];
  return std::string(buffer, pointed_float_chars(buffer, d));
}

namespace {

// Pads to at least two hex digits: 7 gives "^(07)" and 0xD800 gives "^(D800)". Even a full 32-bit
// code takes 12 bytes with the terminator, so the buffer cannot cut it short.
void append_hex_escape(std::string& out, char32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "^(%02X)", static_cast<unsigned>(code));
  out += buffer;
}

// Bytes from 0x80 up are not controls here, so the bytes of a multi-byte UTF-8 character pass
// through unescaped.
bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// Counting alone is not enough: "}{" has equal counts but closes before it opens, so a depth below
// zero fails at once. The decrement runs for '}' only, thanks to the short-circuit.
bool has_balanced_braces(std::string_view text) {
  int depth = 0;
  for (char c : text) {
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

}  // namespace

void append_quoted_text(std::string& out, std::string_view text) {
  // Braces are chosen only for text that spans lines, and only if its own braces pair up, since
  // they are written unescaped and a stray one would end the text early or leave it open. So
  // "a\nb" goes out in braces over two lines, while "a\nb}" falls back to quotes as "a^/b}".
  bool braced = text.find('\n') != std::string_view::npos && has_balanced_braces(text);
  out += braced ? '{' : '"';
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      // The caret starts every escape, so it is doubled in both forms; quotes, tabs and line
      // breaks need an escape only between quotes.
      case '^':
        out += "^^";
        break;
      case '"':
        if (braced) {
          out += c;
        } else {
          out += "^\"";
        }
        break;
      case '\n':
        if (braced) {
          out += c;
        } else {
          out += "^/";
        }
        break;
      case '\t':
        out += braced ? "\t" : "^-";
        break;
      case '\r':
        if (braced) {
          out += c;
        } else {
          append_hex_escape(out, u);
        }
        break;
      default:
        if (is_control(u)) {
          append_hex_escape(out, u);
        } else {
          out += c;
        }
    }
  }
  out += braced ? '}' : '"';
}

std::string quoted_text(std::string_view text) {
  std::string out;
  // Room for the text and its two delimiters; escapes may still make the string grow.
  out.reserve(text.size() + 2);
  append_quoted_text(out, text);
  return out;
}

std::string char_text(char32_t c) {
  std::string out = "#\"";
  switch (c) {
    case '"':
      out += "^\"";
      break;
    case '^':
      out += "^^";
      break;
    case '\n':
      out += "^/";
      break;
    case '\t':
      out += "^-";
      break;
    default:
      // Surrogates and codes above 0x10FFFF have no valid UTF-8 form, so they are written as hex
      // escapes, as control characters are.
      if (c < 0x20 || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        append_hex_escape(out, c);
      } else {
        append_utf8(out, c);
      }
  }
  out += '"';
  return out;
}

std::string date_text(const Date& d) {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(d.year),
                        static_cast<unsigned>(d.month), static_cast<unsigned>(d.day));
  std::string out(buffer, static_cast<std::size_t>(n));
  // The time part depends on has_time, not on the hour being nonzero, so midnight is still written
  // as "/0:00" and stays distinct from a date without a time. The hour is not padded: 2024-03-05
  // at 9:07 gives "2024-03-05/9:07".
  if (d.has_time) {
    n = std::snprintf(buffer, sizeof buffer, "/%u:%02u", static_cast<unsigned>(d.hour),
                      static_cast<unsigned>(d.minute));
    out.append(buffer, static_cast<std::size_t>(n));
    // Zero seconds are left out, as in time_text.
    if (d.second != 0) {
      n = std::snprintf(buffer, sizeof buffer, ":%02u", static_cast<unsigned>(d.second));
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return out;
}

std::string time_text(const TimeOfDay& t) {
  char buffer[32];
  int n = t.second != 0
              ? std::snprintf(buffer, sizeof buffer, "%u:%02u:%02u", static_cast<unsigned>(t.hour),
                              static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second))
              : std::snprintf(buffer, sizeof buffer, "%u:%02u", static_cast<unsigned>(t.hour),
                              static_cast<unsigned>(t.minute));
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string tuple_text(const Tuple& t) {
  std::string out;
  // Bounded by the tuple's own size and by the capacity of its array, so an oversized size cannot
  // read past parts. Parts 1, 2 and 3 give "1.2.3".
  for (std::size_t i = 0; i < t.size && i < t.parts.size(); ++i) {
    if (i > 0) out += '.';
    out += std::to_string(static_cast<unsigned>(t.parts[i]));
  }
  return out;
}

std::string file_text(std::string_view path) {
  // An empty path counts as not plain and becomes %"", because a bare "%" would carry no text. One
  // delimiter or control character below 0x20 is enough to send the whole path through
  // quoted_text.
  bool plain = !path.empty();
  for (char c : path)
    if (is_delimiter(c) || static_cast<unsigned char>(c) < 0x20) plain = false;
  if (plain) return "%" + std::string(path);
  return "%" + quoted_text(path);
}

// Returns false and leaves `out` untouched for a kind it does not cover, so a caller can try it
// first and handle the other kinds itself.
bool append_scalar_text(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      out += "none";
      return true;
    case Kind::Logic:
      out += v.as_logic() ? "true" : "false";
      return true;
    case Kind::Integer:
      out += std::to_string(v.as_integer());
      return true;
    case Kind::Float:
      out += float_text(v.as_float());
      return true;
    case Kind::Date:
      out += date_text(v.as_date());
      return true;
    case Kind::Time:
      out += time_text(v.as_time());
      return true;
    case Kind::Tuple:
      out += tuple_text(v.as_tuple());
      return true;
    default:
      return false;
  }
}

namespace {

// Collects the text of one value tree in `out`. The methods recurse through value(), passing down
// the depth of the enclosing block, and only append, so one Writer can take several values in a
// row.
class Writer {
 public:
  // A negative step becomes 0; indent() converts the step to an unsigned size, where a negative
  // number would turn into a huge count.
  explicit Writer(int indent_step) : step_(indent_step < 0 ? 0 : indent_step) {}

  std::string out;

  // Does not look at the line mark of `v` itself: breaking the line before a value is up to the
  // caller, which for blocks is values().
  void value(const Value& v, int depth) {
    switch (v.kind()) {
      case Kind::None:
      case Kind::Logic:
      case Kind::Integer:
      case Kind::Float:
      case Kind::Date:
      case Kind::Time:
      case Kind::Tuple:
        append_scalar_text(out, v);
        break;
      case Kind::String:
        append_quoted_text(out, v.text());
        break;
      case Kind::Word:
        out += v.spelling();
        break;
      case Kind::SetWord:
        out += v.spelling() + ":";
        break;
      case Kind::LitWord:
        out += "'" + v.spelling();
        break;
      case Kind::GetWord:
        out += ":" + v.spelling();
        break;
      case Kind::Refinement:
        out += "/" + v.spelling();
        break;
      case Kind::Issue:
        out += "#" + v.spelling();
        break;
      case Kind::Char:
        out += char_text(v.as_char());
        break;
      case Kind::File:
        out += file_text(v.text());
        break;
      case Kind::Path:
        path(v.as_block(), depth);
        break;
      case Kind::Block:
        series(v.as_block(), depth, "[", "]");
        break;
      case Kind::Paren:
        series(v.as_block(), depth, "(", ")");
        break;
      case Kind::Map:
        map(v.as_map(), depth);
        break;
      case Kind::Binary:
        binary(v.as_binary());
        break;
      case Kind::Object:
        out += "#[" + v.as_object()->type_name() + "]";
        break;
    }
  }

  // The values of a block at `depth`: marked values on a new line at that indentation.
  // Returns whether any value was marked.
  bool values(const Block& block, int depth, bool first_separated) {
    // The result tells series() whether the closing bracket needs a line of its own. An unmarked
    // value stays on the line of the one before it, even if that one was marked.
    bool any_marked = false;
    for (std::size_t i = 0; i < block.size(); ++i) {
      const Value& item = block.at(i);
      if (item.new_line()) {
        any_marked = true;
        out += '\n';
        indent(depth);
      } else if (i > 0 || first_separated) {
        out += ' ';
      }
      value(item, depth);
    }
    return any_marked;
  }

 private:
  int step_;

  void indent(int depth) {
    out.append(static_cast<std::size_t>(depth) * static_cast<std::size_t>(step_), ' ');
  }

  void series(const Block& block, int depth, const char* open, const char* close) {
    out += open;
    // The contents sit one step deeper than the brackets. With a step of 4 at depth 0, a block of
    // a and b with only b marked becomes "[a", then "    b", then "]" on three lines.
    if (values(block, depth + 1, false)) {
      out += '\n';
      indent(depth);
    }
    out += close;
  }

  // Parts are joined by "/" at the depth of the path itself, so a paren inside a path indents as
  // if it stood in the enclosing block.
  void path(const Block& parts, int depth) {
    for (std::size_t i = 0; i < parts.values().size(); ++i) {
      if (i > 0) out += '/';
      Value part = parts.values()[i];
      part.set_new_line(false);
      value(part, depth);
    }
  }

  // A key that is a word of some kind is written from its bare spelling, so its own kind's prefix
  // is dropped; other keys, such as strings, are written in their usual form without a colon.
  void map_key(const Value& key) {
    if (key.has_symbol()) {
      // An operator such as "/" cannot take a colon; as a plain word it reads back the same.
      out += key.spelling();
      if (is_plain_name(key.spelling())) out += ':';
    } else {
      Value plain = key;
      plain.set_new_line(false);
      value(plain, 0);
    }
  }

  void map(const Map& m, int depth) {
    // The line break follows the opening unconditionally, so an empty map also takes two lines.
    out += "#(\n";
    for (const auto& entry : m.entries()) {
      indent(depth + 1);
      map_key(entry.key);
      out += ' ';
      value(entry.value, depth + 1);
      out += '\n';
    }
    indent(depth);
    out += ')';
  }

  void binary(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "#{";
    for (auto b : bytes) {
      // High half first, two digits for each byte: 0x4F gives "4F".
      out += digits[b >> 4];
      out += digits[b & 0x0F];
    }
    out += '}';
  }
};

}  // namespace

// The pairs of a map without the "#(" and ")" around them. Line breaks go between pairs only, so
// the text does not end in one: a to 1 and b to 2 give "a: 1", a line break, then "b: 2". An empty
// map gives an empty text.
std::string map_pairs_text(const Map& m, int indent_step) {
  Writer writer(indent_step);
  bool first = true;
  for (const auto& entry : m.entries()) {
    if (!first) writer.out += '\n';
    first = false;
    Value key = entry.key.has_symbol() ? entry.key.with_kind(Kind::SetWord) : entry.key;
    key.set_new_line(false);
    writer.value(key, 0);
    writer.out += ' ';
    writer.value(entry.value, 0);
  }
  return writer.out;
}

}  // namespace notation

std::string write(const Value& v, const WriteOptions& options) {
  notation::Writer writer(options.indent_step);
  // With `only`, a block loses its outer brackets and its values are written at depth 0, so marked
  // ones start at the left margin. No line break is added at the end, as there is no closing
  // bracket to place. Other kinds ignore the option.
  if (options.only && v.is_block()) {
    writer.values(v.as_block(), 0, false);
  } else {
    writer.value(v, 0);
  }
  return writer.out;
}

}  // namespace lorvane
