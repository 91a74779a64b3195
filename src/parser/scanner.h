// The XML scanner: one forward pass over a document's text that turns it into tag events (one
// per "<...>" token) and value events (one per run of text that starts with a value-start
// character). No tree is built and nothing is validated; only the stack of open element names
// is kept. Whatever is malformed leaves the stack unbalanced and is never an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/chain_text.h"
#include "parser/scanned_text.h"
#include "store/config.h"

namespace lorvane {

// Where the scanner's events go.
class TagEventSink {
 public:
  virtual ~TagEventSink() = default;
  // Whether an element name starts growth in the current section (attribute expansion pushes
  // such an element itself).
  virtual bool is_grow_trigger(std::string_view element_name) = 0;
  // Runs for every opening tag before its name is pushed (growth and the fill scope).
  virtual void opening_tag_hook(std::string_view element_name) = 0;
  // A value under the chain that the stack holds now.
  virtual void value_event(std::string value) = 0;
  // The same, with the stack's chain text at hand (sinks that key by the chain take this one).
  // The text is a view into the document (or a token) that lasts only for the call: a sink
  // copies what it keeps.
  virtual void chain_value_event(std::string_view value, const ChainText& chain) {
    (void)chain;
    value_event(std::string(value));
  }
};

class Scanner {
 public:
  // The stack and the pending tag belong to the caller (parser-state) and outlive the scanner.
  // A chain text given by the caller keeps the chains it knows from one scan to the next.
  Scanner(const ScanOptions& options, std::vector<std::string>& tags_stack,
          std::optional<std::string>& pending_tag, TagEventSink& sink, ChainText* chain = nullptr);

  // run-parser: empties the stack and scans the whole text.
  void run(std::string_view text);
  // The next run tells `pages` how far it got, every `pages->step()` bytes.
  void release_scanned(ScannedTextPages* pages) { pages_ = pages; }
  // save-parent: one tag event.
  void save_parent(std::string_view token);
  // convert-tags-args-to-tags: attributes become pseudo-elements E_name.
  void convert_tags_args_to_tags(std::string_view token);

 private:
  // save-parent for a token whose byte classes are known (see scanner.cpp); `bracketed` when
  // it starts with "<" and its first ">" is its last byte.
  void save_token(std::string_view token, unsigned bits, bool bracketed);
  void save_any_token(std::string_view token, unsigned bits, bool bracketed);
  // The usual "<name>" or "</name>": no marker to test, nothing to rewrite or expand.
  bool is_plain(unsigned bits, bool bracketed) const;
  // The closing tag of this name: pops the innermost element when it has the name.
  void close_name(std::string_view closed);
  static bool is_bracketed(std::string_view token);
  // A pending tag (set by malformed input) is saved before the next value.
  void flush_pending_tag();
  void emit_value(std::string_view value);
  void push_name(std::string_view name);
  void pop_name();

  // The pseudo-element tags of an attribute, "<E_name>" and "</E_name>", with their byte
  // classes: made once per element and attribute name met lately, not for every attribute.
  struct AttributeTags {
    std::string element;
    std::string name;
    std::string open;
    std::string close;
    unsigned bits = 0;
  };
  const AttributeTags& attribute_tags(std::string_view element, unsigned element_bits,
                                      std::string_view name);

  ScanOptions options_;
  std::vector<std::string>& stack_;
  std::optional<std::string>& pending_tag_;
  TagEventSink& sink_;
  std::string ns_buffer_;
  std::string attrs_buffer_;
  std::string name_buffer_;
  std::vector<AttributeTags> attribute_tags_;
  ChainText own_chain_;
  ChainText& chain_;  // in step with stack_
  ScannedTextPages* pages_ = nullptr;
};

}  // namespace lorvane
