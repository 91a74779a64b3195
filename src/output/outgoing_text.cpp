#include "output/outgoing_text.h"

#include <cstdint>
#include <unordered_set>

#include "store/byte_words.h"
#include "store/notation.h"
#include "store/utf8_check.h"

namespace lorvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The same, also stopping at `quote` (an ASCII character other than NUL).
std::size_t next_unsafe_or_quote(std::string_view text, std::size_t pos, char quote) {
  const auto q = static_cast<unsigned char>(quote);
  for (; pos + 8 <= text.size(); pos += 8) {
    const std::uint64_t word = byte_words::at(text.data() + pos);
    if (byte_words::has_zero(word) || byte_words::has_high(word) || byte_words::has_byte(word, q))
      break;
  }
  for (; pos < text.size(); ++pos) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b == 0 || b >= 0x80 || text[pos] == quote) return pos;
  }
  return pos;
}

}  // namespace

void append_mended_text(std::string& out, std::string_view text) {
  std::size_t kept = 0;  // text before this position is in `out` already
  for (std::size_t pos = next_unsafe_byte(text, 0); pos < text.size();
       pos = next_unsafe_byte(text, pos)) {
    std::size_t bad = 0;
    const std::size_t length = sequence_at(text, pos, bad);
    if (length != 0) {
      pos += length;
      continue;
    }
    out.append(text.substr(kept, pos - kept));
    out.append(kReplacement);
    pos += bad;
    kept = pos;
  }
  out.append(text.substr(kept));
}

void append_quoted_outgoing(std::string& out, std::string_view text, char quote) {
  const std::size_t start = out.size();
  out += quote;
  std::size_t kept = 0;  // text before this position is in `out` already
  for (std::size_t pos = next_unsafe_or_quote(text, 0, quote); pos < text.size();
       pos = next_unsafe_or_quote(text, pos, quote)) {
    if (text[pos] == quote) {
      out.append(text.substr(kept, pos + 1 - kept));
      out += quote;
      kept = ++pos;
      continue;
    }
    pos = past_sequences(text, pos);
    if (pos == std::string_view::npos) {
      out.resize(start);
      append_quoted_outgoing(out, mended_text(text), quote);
      return;
    }
  }
  out.append(text.substr(kept));
  out += quote;
}

void append_quoted_known_outgoing(std::string& out, std::string_view text, char quote) {
  out += quote;
  for (std::size_t at = text.find(quote); at != std::string_view::npos; at = text.find(quote)) {
    out.append(text.substr(0, at + 1));
    out += quote;
    text.remove_prefix(at + 1);
  }
  out.append(text);
  out += quote;
}

std::string mended_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_mended_text(out, text);
  return out;
}

std::vector<std::string> mend_document_text(Value& document) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  // Mends one value in place; containers are walked after their container's values, in
  // document order (no recursion: the depth is the document's). The walk holds pointers to the
  // containers: only scalar values are replaced, so no container's vector moves meanwhile.
  std::vector<const Value*> pending;
  std::vector<const Value*> inner;
  // A text to check; `key` is the value's key (a word or, in a map, any value), or null
  // outside a pair.
  const auto check = [&](Value& v, const Value* key) {
    if (is_outgoing_text(v.text())) {
      v.note_outgoing_text();  // so that the writers need not look again
      return;
    }
    // A new value, not the text changed in place: a string may be shared with the template.
    Value mended =
        v.is_string() ? Value::string(mended_text(v.text())) : Value::file(mended_text(v.text()));
    mended.set_new_line(v.new_line());
    mended.note_outgoing_text();
    v = std::move(mended);
    std::string name;
    if (key != nullptr) name = key->has_symbol() ? key->spelling() : form(*key);
    if (seen.insert(name).second) keys.push_back(std::move(name));
  };
  // Most values are no text, or a text found clean already: those are passed here.
  const auto visit = [&](Value& v, const Value* key) {
    if (v.is_block() || v.is_map()) {
      inner.push_back(&v);
      return;
    }
    if ((v.is_string() || v.is(Kind::File)) && !v.known_outgoing_text()) check(v, key);
  };
  pending.push_back(&document);
  while (!pending.empty()) {
    const Value& container = *pending.back();
    pending.pop_back();
    if (container.is_map()) {
      for (Map::Entry& entry : container.as_map().entries()) visit(entry.value, &entry.key);
    } else if (container.is_block() && container.as_block().has_shape()) {
      // Its keys are words, which need no mending.
      Block& block = container.as_block();
      for (std::size_t i = 0; i + 1 < block.size(); i += 2)
        visit(block.value_after(i), &block.at(i));
    } else if (container.is_block()) {
      std::vector<Value>& values = container.as_block().values();
      for (std::size_t i = 0; i < values.size(); ++i) {
        const bool is_member = i % 2 == 1 && values[i - 1].has_symbol();
        visit(values[i], is_member ? &values[i - 1] : nullptr);
      }
    }
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
    inner.clear();
  }
  return keys;
}

void mend_outgoing_document(Session& session) {
  const std::vector<std::string> keys = mend_document_text(session.data);
  if (keys.empty()) return;
  std::string names;
  std::size_t named = 0;
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    names += (named++ == 0 ? "" : ", ") + mended_text(key);
  }
  const std::string where = named == 0   ? "in the document"
                            : named == 1 ? "in key: " + names
                                         : "in keys: " + names;
  session.console.line("[WARNING] NUL or invalid UTF-8 replaced by U+FFFD " + where);
}

}  // namespace lorvane
