/*
 * Rewrites a single tag token with plain byte searches. Where a rewriter has a form with an output
 * parameter, that form does the work and the returning one wraps it. The output is cleared or
 * assigned before the token is fully read, so the token must not be a view of that same string.
 * The rewriters that drop attributes rebuild the tag end from a ">" they search for, rather than
 * copying it along.
 */
#include "parser/tag_rewriters.h"

namespace lorvane {

namespace {

// A ">" before `from` does not count, and `gt > 0` keeps the look back inside the token. With no
// ">" at all the answer is false, so tag_end falls back to ">".
bool ends_self_closing(std::string_view token, std::size_t from) {
  const std::size_t gt = token.find('>', from);
  return gt != std::string_view::npos && gt > 0 && token[gt - 1] == '/';
}

std::string_view tag_end(std::string_view token, std::size_t from) {
  return ends_self_closing(token, from) ? std::string_view("/>") : std::string_view(">");
}

}  // namespace

void remove_ns_from_tag(std::string_view t, std::string& out) {
  out.clear();
  out.reserve(t.size());
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n) {
    std::size_t mark = 0;
    if (t[i] == '<' && i + 1 < n && t[i + 1] == '/') {
      mark = 2;
    } else if (t[i] == '<' || t[i] == ' ') {
      mark = 1;
    }
    if (mark > 0) {
      const std::size_t name_begin = i + mark;
      // The name runs up to a blank, quote, "=" or ":". Only a ":" after at least one byte makes
      // it a prefix: "</x:a" emits "</" and resumes at "a", which is no mark itself.
      std::size_t k = name_begin;
      while (k < n && t[k] != ' ' && t[k] != '"' && t[k] != '=' && t[k] != ':') ++k;
      if (k > name_begin && k < n && t[k] == ':') {
        out.append(t.substr(i, mark));
        i = k + 1;
        continue;
      }
    }
    // A quoted value is copied whole so that a blank inside it cannot pass for the start of a
    // name. An unclosed quote is copied as a plain byte.
    if (t[i] == '"') {
      const std::size_t close = t.find('"', i + 1);
      if (close != std::string_view::npos) {
        out.append(t.substr(i, close - i + 1));
        i = close + 1;
        continue;
      }
    }
    out += t[i];
    ++i;
  }
}

std::string remove_ns_from_tag(std::string_view token) {
  std::string out;
  remove_ns_from_tag(token, out);
  return out;
}

void remove_attrs_from_tag(std::string_view t, std::string& out) {
  const std::size_t space = t.find(' ');
  if (space == std::string_view::npos) {
    out.assign(t);
    return;
  }
  const std::size_t lt = t.find('<');
  const std::size_t name_begin = lt == std::string_view::npos ? 0 : lt + 1;
  out.assign("<");
  // When the blank comes at or before the name's start there is no name, and the subtraction would
  // wrap below zero.
  if (space > name_begin) out.append(t.substr(name_begin, space - name_begin));
  out.append(tag_end(t, space));
}

std::string remove_attrs_from_tag(std::string_view token) {
  std::string out;
  remove_attrs_from_tag(token, out);
  return out;
}

std::string remove_attrs_and_ns_from_tag(std::string_view t) {
  std::string out = "<";
  std::size_t pos = t.find('<');
  pos = pos == std::string_view::npos ? 0 : pos + 1;
  if (pos < t.size() && t[pos] == '/') {
    out += '/';
    ++pos;
  }
  std::string_view rest = t.substr(pos);
  const std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos) rest = rest.substr(colon + 1);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '>' &&
         !(rest[end] == '/' && end + 1 < rest.size() && rest[end + 1] == '>'))
    ++end;
  out.append(rest.substr(0, end));
  out.append(tag_end(t, 0));
  return out;
}

}  // namespace lorvane
