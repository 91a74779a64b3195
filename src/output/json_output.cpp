#include "output/json_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "output/http_client.h"
#include "output/outgoing_text.h"
#include "base/parallel_pieces.h"
#include "output/parsed_document.h"
#include "store/byte_words.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {
namespace {

using Json = nlohmann::ordered_json;

// is-any-except-block-inside?: a value node holds at least one scalar member.
bool is_value_node(const Value& node) {
  bool found = false;
  for_each_member(node, [&](const Value&, const Value& v) { found = found || !v.is_block(); });
  return found;
}

Json scalar_json(const Value& v) {
  switch (v.kind()) {
    case Kind::None:
      return nullptr;
    case Kind::Logic:
      return v.as_logic();
    case Kind::Integer:
      return v.as_integer();
    case Kind::Float:
      if (!std::isfinite(v.as_float())) return nullptr;
      return v.as_float();
    case Kind::String:
      return std::string(v.text());
    case Kind::Word: {
      const std::string& s = v.spelling();
      if (equal_ignoring_case(s, "none")) return nullptr;
      if (equal_ignoring_case(s, "true")) return true;
      if (equal_ignoring_case(s, "false")) return false;
      return s;
    }
    default:
      return form(v);
  }
}

Json array_rule(const Value& list_node);

Json object_rule(const Value& node) {
  Json object = Json::object();
  for_each_member(node, [&](const Value& key, const Value& value) {
    const std::string name = key.has_symbol() ? key.spelling() : form(key);
    if (!value.is_block()) {
      object[name] = scalar_json(value);
    } else if (!is_value_node(value)) {
      object[name] = array_rule(value);
    }
  });
  return object;
}

Json array_rule(const Value& list_node) {
  Json array = Json::array();
  for_each_member(list_node, [&](const Value&, const Value& child) {
    if (!child.is_block()) return;
    array.push_back(is_value_node(child) ? object_rule(child) : array_rule(child));
  });
  return array;
}

// The JSON text of a document written straight into a sink, as
// transform_data_block_to_json_ready(...).dump(indent, ' ', false, replace) writes it (that
// value stays the model the tests check this writer against), without building the JSON value
// of the whole document first. The sink may pass the text on after any member or element.
class JsonWriter {
 public:
  // `threads`: how many may write the elements of a long list at once (see array()).
  JsonWriter(TextSink& sink, int indent, unsigned threads = 1)
      : sink_(sink), out_(sink.text()), indent_(indent), threads_(threads) {}

  void object(const Value& node, int level) {
    std::vector<Member>& members = members_at(level);
    collect(node, members, level);
    if (members.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
      separate(i > 0, level + 1);
      name(members[i]);
      if (members[i].is_list) {
        array(*members[i].value, level + 1);
      } else {
        scalar(*members[i].value);
      }
      sink_.written();
    }
    new_line(level);
    out_ += '}';
  }

  void array(const Value& list_node, int level) {
    if (threads_ > 1 && list_node.is_block() &&
        list_node.as_block().size() >= 2 * kChildrenPerPiece) {
      std::vector<const Value*> elements = list_elements(list_node);
      if (elements.size() >= 2 * kChildrenPerPiece) return array_in_pieces(elements, level);
    }
    bool any = false;
    for_each_member(list_node, [&](const Value&, const Value& child) {
      if (!child.is_block()) return;
      if (!any) out_ += '[';
      element(child, any, level + 1);
      any = true;
      sink_.written();
    });
    if (!any) {
      out_ += "[]";
      return;
    }
    new_line(level);
    out_ += ']';
  }

 private:
  // Elements of a long list that one piece of it holds when several threads write it.
  static constexpr std::size_t kChildrenPerPiece = 32;

  // The elements an array is written of: the list's blocks, in order.
  static std::vector<const Value*> list_elements(const Value& list_node) {
    std::vector<const Value*> elements;
    for_each_member(list_node, [&](const Value&, const Value& child) {
      if (child.is_block()) elements.push_back(&child);
    });
    return elements;
  }

  // The element at `level` as array() writes it, after its separator.
  void element(const Value& child, bool comma, int level) {
    separate(comma, level);
    if (is_value_node(child)) {
      object(child, level);
    } else {
      array(child, level);
    }
  }

  // The array of at least two pieces' elements, each piece's text written by a writer of its
  // own on one of the threads and taken in order: the same text as one writer's. The writers
  // only read the document, which the mending before the writing left as it is now.
  void array_in_pieces(const std::vector<const Value*>& elements, int level) {
    out_ += '[';
    const std::size_t pieces = (elements.size() + kChildrenPerPiece - 1) / kChildrenPerPiece;
    std::vector<TextSink> texts(piece_slots(threads_));
    make_pieces_in_order(
        pieces, threads_,
        [&](std::size_t piece, std::size_t slot) {
          texts[slot].text().clear();
          JsonWriter writer(texts[slot], indent_);
          const std::size_t first = piece * kChildrenPerPiece;
          const std::size_t end = std::min(elements.size(), first + kChildrenPerPiece);
          for (std::size_t i = first; i < end; ++i) writer.element(*elements[i], i > 0, level + 1);
        },
        [&](std::size_t, std::size_t slot) {
          out_ += texts[slot].text();
          sink_.written();
        });
    new_line(level);
    out_ += ']';
  }

  // A member as the object will hold it: a scalar, or a list node written as an array.
  struct Member {
    std::string_view name;
    const Symbol* symbol;  // of a word key, else null
    const Value* value;
    bool is_list;
  };

  // The written names of word keys with their colon, by symbol: a document names few keys many
  // times. A slot that another symbol took is written anew.
  struct WrittenName {
    const Symbol* symbol = nullptr;
    std::string text;
  };
  std::array<WrittenName, 256> written_names_;

  // A member's name and the colon after it.
  void name(const Member& member) {
    const char* colon = indent_ >= 0 ? ": " : ":";
    if (!member.symbol) {
      string(member.name);
      out_ += colon;
      return;
    }
    WrittenName& slot = written_names_[member.symbol->id % written_names_.size()];
    if (slot.symbol != member.symbol) {
      const std::size_t start = out_.size();
      string(member.name);
      out_ += colon;
      slot.symbol = member.symbol;
      slot.text.assign(out_, start);
      return;
    }
    out_ += slot.text;
  }

  TextSink& sink_;
  std::string& out_;  // the sink's text
  int indent_;
  unsigned threads_;
  // One list per depth, reused from node to node (a deque: growing it keeps the lists of the
  // levels being written in place).
  std::deque<std::vector<Member>> members_;
  std::unordered_map<std::string_view, std::size_t> positions_;  // of a node with many members
  std::deque<std::string> names_;  // the written form of keys that are not words

  std::vector<Member>& members_at(int level) {
    const auto depth = static_cast<std::size_t>(level);
    if (members_.size() <= depth) members_.resize(depth + 1);
    members_[depth].clear();
    return members_[depth];
  }

  // A name given twice keeps its first place and takes the later value (names compare byte for
  // byte); value nodes are left out.
  void collect(const Value& node, std::vector<Member>& members, int level) {
    if (level == 0) names_.clear();
    constexpr std::size_t kLinearSearch = 16;
    positions_.clear();
    for_each_member(node, [&](const Value& key, const Value& value) {
      const bool is_list = value.is_block();
      if (is_list && is_value_node(value)) return;
      std::string_view name;
      const Symbol* symbol = nullptr;
      if (key.has_symbol()) {
        symbol = &key.symbol();
        name = symbol->spelling;
      } else {
        name = names_.emplace_back(form(key));
      }
      Member* known = nullptr;
      if (members.size() < kLinearSearch) {
        for (Member& m : members) {
          if (m.name == name) known = &m;
        }
      } else {
        if (positions_.empty()) {
          for (std::size_t i = 0; i < members.size(); ++i) positions_.emplace(members[i].name, i);
        }
        const auto [at, added] = positions_.emplace(name, members.size());
        if (!added) known = &members[at->second];
      }
      if (known) {
        known->value = &value;
        known->is_list = is_list;
        return;
      }
      members.push_back(Member{name, symbol, &value, is_list});
    });
  }

  void new_line(int level) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(level) * static_cast<std::size_t>(indent_), ' ');
  }

  // A comma when `comma`, then new_line(level): one append for the common depths.
  void separate(bool comma, int level) {
    static constexpr char kBreak[] =
        ",\n                                                                ";
    if (indent_ < 0) {
      if (comma) out_ += ',';
      return;
    }
    const std::size_t width = static_cast<std::size_t>(level) * static_cast<std::size_t>(indent_);
    if (width + 2 >= sizeof kBreak) {
      if (comma) out_ += ',';
      new_line(level);
      return;
    }
    const std::size_t from = comma ? 0 : 1;
    out_.append(kBreak + from, width + 2 - from);
  }

  // Whether one of eight bytes may be a control character, a quote or a backslash (a false
  // yes only costs the byte-wise look).
  static bool may_need_escape(const char* p) {
    const std::uint64_t word = byte_words::at(p);
    return byte_words::has_below(word, 0x20) || byte_words::has_byte(word, '"') ||
           byte_words::has_byte(word, '\\');
  }

  // `checked`: the text is known to be well-formed UTF-8 without NUL.
  void string(std::string_view text, bool checked = false) {
    // Text with a NUL or ill-formed UTF-8 takes the JSON library's own escaping and replacement.
    if (!checked && !is_outgoing_text(text)) {
      out_ += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    out_ += '"';
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Eight bytes at a time over the runs that need no escape, which most texts are whole.
      while (i + 8 <= text.size() && !may_need_escape(text.data() + i)) i += 8;
      if (i == text.size()) break;
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(text.substr(kept, i - kept));
      kept = i + 1;
      out_ += '\\';
      switch (c) {
        case '"':
          out_ += '"';
          break;
        case '\\':
          out_ += '\\';
          break;
        case '\b':
          out_ += 'b';
          break;
        case '\t':
          out_ += 't';
          break;
        case '\n':
          out_ += 'n';
          break;
        case '\f':
          out_ += 'f';
          break;
        case '\r':
          out_ += 'r';
          break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          out_ += "u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
        }
      }
    }
    out_.append(text.substr(kept));
    out_ += '"';
  }

  void number(double x) {
    if (!std::isfinite(x)) {
      out_ += "null";
      return;
    }
    std::array<char, 64> buffer{};
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), x);
    out_.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  }

  void scalar(const Value& v) {
    switch (v.kind()) {
      case Kind::None:
        out_ += "null";
        return;
      case Kind::Logic:
        out_ += v.as_logic() ? "true" : "false";
        return;
      case Kind::Integer: {
        std::array<char, 24> buffer{};
        const auto result =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), v.as_integer());
        out_.append(buffer.data(), result.ptr);
        return;
      }
      case Kind::Float:
        number(v.as_float());
        return;
      case Kind::String:
        // A view: an arena text is not given a copy of its own. A value the mending found clean
        // needs no second look (see mend_outgoing_document); names and other texts get one.
        string(v.text(), v.known_outgoing_text());
        return;
      case Kind::Word: {
        const std::string& s = v.spelling();
        if (equal_ignoring_case(s, "none")) {
          out_ += "null";
        } else if (equal_ignoring_case(s, "true")) {
          out_ += "true";
        } else if (equal_ignoring_case(s, "false")) {
          out_ += "false";
        } else {
          string(s);
        }
        return;
      }
      default:
        string(form(v));
    }
  }
};

bool is_empty_document(const Value& data) {
  if (data.is_block()) return data.as_block().empty();
  if (data.is_map()) return data.as_map().empty();
  return true;
}

// The address as messages show it: without user information, which may hold a password.
std::string shown_url(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const auto host_start = scheme_end + 3;
  const auto at = url.find('@', host_start);
  const auto path = url.find_first_of("/?#", host_start);
  if (at == std::string::npos || (path != std::string::npos && at > path)) return url;
  return url.substr(0, host_start) + url.substr(at + 1);
}

std::string written_json(const Value& document, int indent) {
  TextSink sink;
  JsonWriter(sink, indent).object(document, 0);
  return sink.take_text();
}

}  // namespace

nlohmann::ordered_json transform_data_block_to_json_ready(const Value& document) {
  return object_rule(document);
}

std::string json_text(const Value& document, int indent) {
  return written_json(document, indent);
}

MaybeError convert_data_to_json(Session& session, TextSink* sink) {
  session.console.line("convert-data-to-JSON");
  mend_outgoing_document(session);
  if (sink) {
    session.json_data.clear();
    JsonWriter(*sink, 3, session.document_threads).object(session.data, 0);
  } else {
    session.json_data = written_json(session.data, 3);
  }
  if (is_empty_document(session.data)) {
    return refuse_empty_document(session);
  }
  return std::nullopt;
}

std::string nosql_target_url(const Session& session) {
  std::string url = session.config.nosql_url;
  if (session.config.append_subsection_name_to_nosql_url) {
    url += form(session.parser_state.sub_section_name);
  }
  return url;
}

MaybeError send_json_to_nosql(Session& session) {
  Console& out = session.console;
  out.line("send-json-to-nosql");
  if (strip_blanks(session.config.nosql_url).empty()) {
    out.line("[ERROR] Empty-NoSQL-credentials");
    return make_error(ErrorId::EmptyNosqlCredentials);
  }
  if (is_empty_document(session.data)) {
    return refuse_empty_document(session);
  }
  mend_outgoing_document(session);

  const std::string url = nosql_target_url(session);
  HttpRequest request{HttpMethod::Post, url, {{"Content-Type", "application/json"}}, {}};
  request.body = written_json(session.data, -1);
  if (!session.config.nosql_login.empty()) {
    request.headers.push_back(
        basic_authorization(session.config.nosql_login, session.config.nosql_pass));
  }

  HttpResponse reply;
  try {
    reply = send_request(request, HttpOptions{session.config.http_timeout_seconds});
  } catch (const Error& e) {
    out.line("[ERROR]", e.value().message());
    return e.value();
  }
  if (reply.code == 200 || reply.code == 201 || reply.code == 202) {
    out.line("[SUCCESS] Data was sended to NoSQL:", shown_url(url));
    return std::nullopt;
  }
  const std::string message =
      "[ERROR] NoSQL response: " + std::to_string(reply.code) + " url: " + shown_url(url);
  out.line(message);
  return make_error(message);
}

}  // namespace lorvane
