#include "parser/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace lorvane {

namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding named by an XML declaration at the start of the text, or empty.
std::string_view declaration_encoding(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && blank(text[pos])) ++pos;
  if (text.substr(pos, 5) != "<?xml") return {};
  const std::size_t end = text.find("?>", pos);
  if (end == std::string_view::npos) return {};
  const std::string_view declaration = text.substr(pos, end - pos);
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  at += 8;
  while (at < declaration.size() && blank(declaration[at])) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return {};
  ++at;
  while (at < declaration.size() && blank(declaration[at])) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
  const char quote = declaration[at++];
  const std::size_t close = declaration.find(quote, at);
  if (close == std::string_view::npos) return {};
  return declaration.substr(at, close - at);
}

// The size of one code unit of the encoding (what a byte that cannot be read skips).
std::size_t unit_of(std::string_view encoding) {
  if (same_name(encoding.substr(0, 6), "UTF-32") || same_name(encoding.substr(0, 5), "UCS-4"))
    return 4;
  if (same_name(encoding.substr(0, 6), "UTF-16") || same_name(encoding.substr(0, 5), "UCS-2"))
    return 2;
  return 1;
}

}  // namespace

std::optional<std::string> declared_encoding(std::string_view bytes, std::size_t& mark_size) {
  mark_size = 0;
  if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) {
    mark_size = 3;
    return std::nullopt;
  }
  using namespace std::string_view_literals;
  if (starts_with_bytes(bytes, "\xFF\xFE\0\0"sv)) {
    mark_size = 4;
    return "UTF-32LE";
  }
  if (starts_with_bytes(bytes, "\0\0\xFE\xFF"sv)) {
    mark_size = 4;
    return "UTF-32BE";
  }
  if (starts_with_bytes(bytes, "\xFF\xFE")) {
    mark_size = 2;
    return "UTF-16LE";
  }
  if (starts_with_bytes(bytes, "\xFE\xFF")) {
    mark_size = 2;
    return "UTF-16BE";
  }
  // Without a mark, "<?" in UTF-16 tells its byte order.
  if (starts_with_bytes(bytes, "<\0?\0"sv)) return "UTF-16LE";
  if (starts_with_bytes(bytes, "\0<\0?"sv)) return "UTF-16BE";
  const std::string_view name = declaration_encoding(bytes.substr(0, 1024));
  // A declaration read as ASCII is in an encoding that keeps ASCII as it is: one naming UTF-16
  // or UTF-32 is mistaken, and UTF-8 and ASCII need nothing.
  if (name.empty() || same_name(name, "UTF-8") || same_name(name, "UTF8") ||
      same_name(name, "US-ASCII") || same_name(name, "ASCII") || unit_of(name) > 1)
    return std::nullopt;
  return std::string(name);
}

std::optional<std::string> convert_to_utf8(std::string& text) {
  std::size_t mark = 0;
  const std::optional<std::string> encoding = declared_encoding(text, mark);
  if (!encoding) {
    text.erase(0, mark);
    return std::nullopt;
  }
  iconv_t converter = iconv_open("UTF-8", encoding->c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return "Unknown encoding: " + *encoding;
  const std::size_t unit = unit_of(*encoding);
  std::string out;
  out.resize(text.size() + text.size() / 2 + 16);
  char* in = text.data() + mark;
  std::size_t in_left = text.size() - mark;
  std::size_t done = 0;
  const auto replace = [&] {
    if (out.size() - done < 3) out.resize(out.size() * 2);
    out.replace(done, 3, "\xEF\xBF\xBD");
    done += 3;
  };
  while (in_left > 0) {
    char* to = out.data() + done;
    std::size_t to_left = out.size() - done;
    const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
    done = out.size() - to_left;
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else if (errno == EILSEQ) {
      // A unit that the encoding does not define.
      replace();
      const std::size_t skip = std::min(unit, in_left);
      in += skip;
      in_left -= skip;
    } else {
      // A sequence cut short by the end of the file.
      replace();
      break;
    }
  }
  iconv_close(converter);
  out.resize(done);
  text = std::move(out);
  return std::nullopt;
}

}  // namespace lorvane
