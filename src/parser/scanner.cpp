#include "parser/scanner.h"

#include "parser/character_classes.h"
#include "parser/tag_rewriters.h"
#include "store/utf8_text.h"
#include "store/value.h"

namespace lorvane {

namespace {

std::string_view trim_blanks(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

Scanner::Scanner(const ScanOptions& options, std::vector<std::string>& tags_stack,
                 std::optional<std::string>& pending_tag, TagEventSink& sink)
    : options_(options), stack_(tags_stack), pending_tag_(pending_tag), sink_(sink) {}

void Scanner::run(std::string_view text) {
  stack_.clear();
  chain_.clear();
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    // 1. A tag token: "<" through the first ">" after it.
    if (text[pos] == '<') {
      const std::size_t gt = text.find('>', pos + 1);
      if (gt == std::string_view::npos) return;  // a "<" without ">": nothing advances
      save_parent(text.substr(pos, gt - pos + 1));
      pos = gt + 1;
      continue;
    }
    // 2. A value: starts with a value-start character and runs to the next "<".
    std::size_t after = pos;
    const char32_t c = decode_utf8(text, after);
    const std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) return;  // text after the last tag is never a value
    if (is_value_start_char(c)) {
      if (pending_tag_) {
        const std::string tag = std::move(*pending_tag_);
        pending_tag_.reset();
        save_parent(tag);
      }
      emit_value(std::string(text.substr(pos, lt - pos)));
    }
    // 3. Skip to the next "<" (also the end of a value).
    pos = lt;
  }
}

void Scanner::emit_value(std::string value) {
  if (chain_.depth() != stack_.size()) chain_.assign(stack_);
  sink_.chain_value_event(std::move(value), chain_);
}

void Scanner::push_name(std::string_view name) {
  const bool in_step = chain_.depth() == stack_.size();
  stack_.emplace_back(name);
  if (in_step) {
    chain_.push(name);
  } else {
    chain_.assign(stack_);
  }
}

void Scanner::pop_name() {
  const bool in_step = chain_.depth() == stack_.size();
  stack_.pop_back();
  if (in_step) {
    chain_.pop();
  } else {
    chain_.assign(stack_);
  }
}

void Scanner::save_parent(std::string_view token) {
  // Both of these markers hold a blank: a token without one (most tokens) holds neither.
  const bool has_blank = token.find(' ') != std::string_view::npos;
  if (has_blank && (contains_ascii_ignoring_case(token, "xml version") ||
                    contains_ascii_ignoring_case(token, "export xmlns")))
    return;
  if (options_.skip_schema_version_tag && contains_ascii_ignoring_case(token, "version") &&
      (contains_ascii_ignoring_case(token, "schema") ||
       contains_ascii_ignoring_case(token, "scheme")))
    return;
  std::string_view t = token;
  // Both rewriters leave a token unchanged when it has no colon, or no blank: most tokens skip
  // the copy.
  if (options_.ignore_namespaces && t.find(':') != std::string_view::npos) {
    remove_ns_from_tag(t, ns_buffer_);
    t = ns_buffer_;
  }
  if (options_.ignore_tag_attributes && has_blank) {
    remove_attrs_from_tag(t, attrs_buffer_);
    t = attrs_buffer_;
  }
  if (t.find('=') != std::string_view::npos) {
    if (t.find("</") == std::string_view::npos) {
      // Expansion emits further tag events that reuse the buffers: work on a copy.
      const std::string copy(t);
      convert_tags_args_to_tags(copy);
    } else {
      pending_tag_ = remove_attrs_and_ns_from_tag(t);
    }
    return;
  }
  // N: the token without its first "<" and its first ">".
  std::string_view name = t;
  const auto lt = t.find('<');
  const auto gt = t.find('>');
  if (lt == 0 && gt == t.size() - 1) {
    name = t.substr(1, t.size() - 2);  // the usual "<name>" or "</name>": no copy
  } else if (lt != std::string_view::npos || gt != std::string_view::npos) {
    name_buffer_.assign(t);
    if (const auto l = name_buffer_.find('<'); l != std::string::npos) name_buffer_.erase(l, 1);
    if (const auto g = name_buffer_.find('>'); g != std::string::npos) name_buffer_.erase(g, 1);
    name = name_buffer_;
  }
  const auto slash = name.find('/');
  if (slash == std::string_view::npos) {
    // The hook may start growth, which never scans: the buffers stay valid for the push.
    sink_.opening_tag_hook(name);
    push_name(name);
    return;
  }
  // The name without its first "/" (at the front for a closing tag).
  std::string_view closed = name;
  if (slash == 0) {
    closed.remove_prefix(1);
  } else {
    std::string without(name);
    without.erase(slash, 1);
    if (!stack_.empty() && equal_ignoring_case(stack_.back(), without)) pop_name();
    return;
  }
  if (!stack_.empty() && equal_ignoring_case(stack_.back(), closed)) pop_name();
}

void Scanner::convert_tags_args_to_tags(std::string_view token) {
  std::size_t begin = token.find('<');
  begin = begin == std::string_view::npos ? 0 : begin + 1;
  const std::size_t space = token.find(' ', begin);
  std::size_t name_end = space;
  if (name_end == std::string_view::npos) {
    name_end = token.size();
    if (name_end > begin && token[name_end - 1] == '>') --name_end;
    if (name_end > begin && token[name_end - 1] == '/') --name_end;
  }
  const std::string element(token.substr(begin, name_end - begin));
  std::string_view attrs;
  if (space != std::string_view::npos) {
    std::size_t end = token.size();
    if (end > space && token[end - 1] == '>') --end;
    if (end > space + 1 && token[end - 1] == '/') --end;
    attrs = end > space + 1 ? token.substr(space + 1, end - space - 1) : std::string_view();
  }
  if (sink_.is_grow_trigger(element)) {
    save_parent(element);
    emit_value(element);
  }
  while (!attrs.empty()) {
    // An item runs through the next `" ` or to the end.
    const std::size_t cut = attrs.find("\" ");
    std::string_view item = cut == std::string_view::npos ? attrs : attrs.substr(0, cut + 1);
    attrs = cut == std::string_view::npos ? std::string_view() : attrs.substr(cut + 2);
    item = trim_blanks(item);
    if (item.empty()) continue;
    const std::size_t first_eq = item.find('=');
    const std::size_t last_eq = item.rfind('=');
    const std::string_view name = item.substr(0, first_eq);
    const std::string_view value =
        last_eq == std::string_view::npos ? std::string_view() : item.substr(last_eq + 1);
    std::string pseudo = element;
    pseudo += '_';
    pseudo += name;
    save_parent("<" + pseudo + ">");
    emit_value(std::string(value));
    save_parent("</" + pseudo + ">");
  }
}

}  // namespace lorvane
