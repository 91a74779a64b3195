#include "parser/scanner.h"

#include "parser/character_classes.h"
#include "parser/tag_rewriters.h"
#include "parser/token_search.h"
#include "store/utf8_text.h"
#include "store/value.h"

namespace lorvane {

namespace {

// Markup that is not an element's tag: a comment, a processing instruction, a declaration such
// as a document type (with its internal subset), or a character data section, whose text is a
// value. Read as tags, their names would be pushed and never popped, and every later value of
// the document would go to a wrong chain.
struct OtherMarkup {
  std::size_t end = 0;                    // the position after it
  std::optional<std::string_view> cdata;  // the text of a character data section
};

std::optional<OtherMarkup> other_markup(std::string_view text, std::size_t pos) {
  if (pos + 1 >= text.size() || (text[pos + 1] != '!' && text[pos + 1] != '?')) return std::nullopt;
  const std::string_view rest = text.substr(pos);
  const auto after = [&](std::string_view close, std::size_t from) {
    const std::size_t at = text.find(close, from);
    return at == std::string_view::npos ? text.size() : at + close.size();
  };
  if (rest.starts_with("<!--")) return OtherMarkup{after("-->", pos + 4), std::nullopt};
  if (rest.starts_with("<![CDATA[")) {
    const std::size_t start = pos + 9;
    const std::size_t close = text.find("]]>", start);
    if (close == std::string_view::npos) return OtherMarkup{text.size(), std::nullopt};
    return OtherMarkup{close + 3, text.substr(start, close - start)};
  }
  if (rest.starts_with("<?")) return OtherMarkup{after("?>", pos + 2), std::nullopt};
  const std::size_t gt = text.find('>', pos);
  // An internal subset opens before the declaration's first '>' (searched no further).
  const std::size_t bracket = text.substr(0, gt).find('[', pos);
  if (bracket != std::string_view::npos) return OtherMarkup{after("]>", bracket), std::nullopt};
  return OtherMarkup{gt == std::string_view::npos ? text.size() : gt + 1, std::nullopt};
}

bool holds_non_blank(std::string_view s) {
  return !strip_blanks(s).empty();
}

}  // namespace

Scanner::Scanner(const ScanOptions& options, std::vector<std::string>& tags_stack,
                 std::optional<std::string>& pending_tag, TagEventSink& sink, ChainText* chain)
    : options_(options),
      stack_(tags_stack),
      pending_tag_(pending_tag),
      sink_(sink),
      chain_(chain ? *chain : own_chain_) {}

void Scanner::run(std::string_view text) {
  stack_.clear();
  chain_.clear();
  std::size_t pos = 0;
  const std::size_t n = text.size();
  const bool releasing = pages_ != nullptr && pages_->applies();
  std::size_t next_release = releasing ? pages_->step() : n;
  while (pos < n) {
    // Nothing before the token that starts here is read again.
    if (pos >= next_release) [[unlikely]] {
      pages_->passed(pos);
      next_release = pos + pages_->step();
    }
    // 1. A tag token: "<" through the first ">" after it.
    if (text[pos] == '<') {
      if (const auto markup = other_markup(text, pos)) {
        if (markup->cdata && holds_non_blank(*markup->cdata)) {
          flush_pending_tag();
          emit_value(*markup->cdata);
        }
        pos = markup->end;
        continue;
      }
      // The token's bytes between "<" and the first ">", classified on the way.
      unsigned inner = 0;
      const std::size_t gt = find_token_end(text, pos + 1, inner);
      if (gt == n) return;  // a "<" without ">": nothing advances
      save_token(text.substr(pos, gt - pos + 1), inner | kGt, true);
      pos = gt + 1;
      continue;
    }
    // 2. A value: starts with a value-start character and runs to the next "<".
    const auto first = static_cast<unsigned char>(text[pos]);
    std::size_t after = pos;
    const char32_t c = first < 0x80 ? static_cast<char32_t>(first) : decode_utf8(text, after);
    const std::size_t lt = find_lt(text, pos);
    if (lt == n) return;  // text after the last tag is never a value
    if (is_value_start_char(c)) {
      flush_pending_tag();
      emit_value(text.substr(pos, lt - pos));
    }
    // 3. Skip to the next "<" (also the end of a value).
    pos = lt;
  }
}

void Scanner::flush_pending_tag() {
  if (!pending_tag_) return;
  const std::string tag = std::move(*pending_tag_);
  pending_tag_.reset();
  save_parent(tag);
}

void Scanner::emit_value(std::string_view value) {
  if (chain_.depth() != stack_.size()) chain_.assign(stack_);
  sink_.chain_value_event(value, chain_);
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
  save_token(token, token_bits_of(token), is_bracketed(token));
}

bool Scanner::is_bracketed(std::string_view t) {
  // "<" first and the first ">" last.
  return t.size() >= 2 && t.front() == '<' && t.find('>') == t.size() - 1;
}

bool Scanner::is_plain(unsigned bits, bool bracketed) const {
  return bracketed && (bits & (kBlank | kColon | kEquals)) == 0 &&
         ((bits & kLetterV) == 0 || !options_.skip_schema_version_tag);
}

void Scanner::save_token(std::string_view token, unsigned bits, bool bracketed) {
  // The usual "<name>" or "</name>": no marker to test, nothing to rewrite or expand.
  if (is_plain(bits, bracketed)) {
    const std::string_view name = token.substr(1, token.size() - 2);
    if ((bits & kSlash) == 0) {
      sink_.opening_tag_hook(name);
      push_name(name);
      return;
    }
    if (name[0] == '/') {
      close_name(name.substr(1));
      return;
    }
  }
  save_any_token(token, bits, bracketed);
}

void Scanner::close_name(std::string_view closed) {
  // A closing tag usually spells its name as it was opened.
  if (!stack_.empty() &&
      (same_bytes(stack_.back(), closed) || equal_ignoring_case(stack_.back(), closed)))
    pop_name();
}

void Scanner::save_any_token(std::string_view token, unsigned bits, bool bracketed) {
  // Both of these markers hold a blank and an "x" (and the first a "v"): most tokens hold
  // neither.
  const bool has_blank = (bits & kBlank) != 0;
  if (has_blank && (bits & kLetterX) != 0 &&
      (((bits & kLetterV) != 0 && contains_ascii_ignoring_case(token, "xml version")) ||
       contains_ascii_ignoring_case(token, "export xmlns")))
    return;
  if (options_.skip_schema_version_tag && (bits & kLetterV) != 0 &&
      contains_ascii_ignoring_case(token, "version") &&
      (contains_ascii_ignoring_case(token, "schema") ||
       contains_ascii_ignoring_case(token, "scheme")))
    return;
  std::string_view t = token;
  // Both rewriters leave a token unchanged when it has no colon, or no blank: most tokens skip
  // the copy.
  bool rewritten = false;
  if (options_.ignore_namespaces && (bits & kColon) != 0) {
    remove_ns_from_tag(t, ns_buffer_);
    t = ns_buffer_;
    rewritten = true;
  }
  if (options_.ignore_tag_attributes && has_blank) {
    remove_attrs_from_tag(t, attrs_buffer_);
    t = attrs_buffer_;
    rewritten = true;
  }
  if (rewritten) {
    bits = token_bits_of(t);
    bracketed = is_bracketed(t);
  }
  if ((bits & kEquals) != 0) {
    if (t.find("</") == std::string_view::npos) {
      if (rewritten) {
        // Expansion emits further tag events that reuse the buffers: work on a copy.
        const std::string copy(t);
        convert_tags_args_to_tags(copy);
      } else {
        convert_tags_args_to_tags(t);  // the caller's text outlives the expansion
      }
    } else {
      pending_tag_ = remove_attrs_and_ns_from_tag(t);
    }
    return;
  }
  // N: the token without its first "<" and its first ">".
  std::string_view name = t;
  if (bracketed) {
    name = t.substr(1, t.size() - 2);  // the usual "<name>" or "</name>": no copy
  } else if ((bits & kGt) != 0 || t.find('<') != std::string_view::npos) {
    name_buffer_.assign(t);
    if (const auto l = name_buffer_.find('<'); l != std::string::npos) name_buffer_.erase(l, 1);
    if (const auto g = name_buffer_.find('>'); g != std::string::npos) name_buffer_.erase(g, 1);
    name = name_buffer_;
  }
  // A name without a slash opens an element.
  const auto slash = (bits & kSlash) == 0                ? std::string_view::npos
                     : (!name.empty() && name[0] == '/') ? 0
                                                         : name.find('/');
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
  close_name(closed);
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
  // A view: the token outlives the expansion (see save_any_token).
  const std::string_view element = token.substr(begin, name_end - begin);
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
  const unsigned element_bits = token_bits_of(element);
  while (!attrs.empty()) {
    // An item runs through the next `" ` or to the end.
    const std::size_t cut = attrs.find("\" ");
    std::string_view item = cut == std::string_view::npos ? attrs : attrs.substr(0, cut + 1);
    attrs = cut == std::string_view::npos ? std::string_view() : attrs.substr(cut + 2);
    item = strip_blanks(item);
    if (item.empty()) continue;
    const std::size_t first_eq = item.find('=');
    const std::size_t last_eq = item.rfind('=');
    const std::string_view name = item.substr(0, first_eq);
    const std::string_view value =
        last_eq == std::string_view::npos ? std::string_view() : item.substr(last_eq + 1);
    // <E_name>, the value, </E_name>: save-parent of tokens whose byte classes are known.
    const AttributeTags& tags = attribute_tags(element, element_bits, name);
    const unsigned bits = tags.bits | kGt;
    const bool bracketed = (tags.bits & kGt) == 0;
    if (is_plain(bits, bracketed)) {
      // A plain tag's events expand no attributes: the kept tags stay put meanwhile.
      save_token(tags.open, bits, bracketed);
      emit_value(value);
      save_token(tags.close, bits | kSlash, bracketed);
    } else {
      const std::string open = tags.open;
      const std::string close = tags.close;
      save_token(open, bits, bracketed);
      emit_value(value);
      save_token(close, bits | kSlash, bracketed);
    }
  }
}

const Scanner::AttributeTags& Scanner::attribute_tags(std::string_view element,
                                                      unsigned element_bits,
                                                      std::string_view name) {
  for (const AttributeTags& tags : attribute_tags_) {
    if (same_bytes(tags.name, name) && same_bytes(tags.element, element)) return tags;
  }
  // A document of ever new attribute names keeps only the latest few.
  constexpr std::size_t kKept = 16;
  if (attribute_tags_.size() == kKept) attribute_tags_.clear();
  AttributeTags& tags = attribute_tags_.emplace_back();
  tags.element = element;
  tags.name = name;
  tags.open.reserve(element.size() + name.size() + 3);
  tags.open.append("<").append(element).append("_").append(name).append(">");
  tags.close = tags.open;
  tags.close.insert(1, 1, '/');
  tags.bits = element_bits | token_bits_of(name);
  return tags;
}

}  // namespace lorvane
