// The XML scanner on any bytes must not crash; on a well-formed document built from the same
// bytes (nested elements, attributes, text) it must end with an empty stack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "parser/scanner.h"

namespace {

// Accepts what the scanner reports and keeps only totals. Answering true for "lot" alone lets
// inputs exercise both answers to is_grow_trigger, since well_formed uses that name among others.
class CountingSink : public lorvane::TagEventSink {
 public:
  bool is_grow_trigger(std::string_view name) override { return name == "lot"; }
  void opening_tag_hook(std::string_view) override { ++opens; }
  void value_event(std::string value) override { bytes += value.size(); }
  std::size_t opens = 0;
  std::size_t bytes = 0;
};

// The pending text and the sink are new for each call, but the stack belongs to the caller, so
// names left open by one scan are there when the next begins.
void scan(std::string_view text, const lorvane::ScanOptions& options,
          std::vector<std::string>& stack) {
  std::optional<std::string> pending;
  CountingSink sink;
  lorvane::Scanner scanner(options, stack, pending, sink);
  scanner.run(text);
}

// A well-formed document: every byte picks an action.
std::string well_formed(const std::uint8_t* data, std::size_t size) {
  static const char* const names[] = {"a", "lot", "ns:b", "item", "Цена", "x_y"};
  std::string xml;
  std::vector<const char*> open;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    switch (b % 4) {
      case 0:
        // Nesting stops at 50; further opening bytes add nothing. Byte 0x84 (132) has remainder 0
        // and picks names[33 % 6], giving <item id="132" k="v w">.
        if (open.size() < 50) {
          const char* n = names[(b >> 2) % 6];
          xml += "<";
          xml += n;
          if (b & 0x80) xml += " id=\"" + std::to_string(b) + "\" k=\"v w\"";
          xml += ">";
          open.push_back(n);
        }
        break;
      case 1:
        if (!open.empty()) {
          xml += "</";
          xml += open.back();
          xml += ">";
          open.pop_back();
        }
        break;
      case 2:
        // Byte 6 adds "v6", while byte 0x42 has bit 0x40 set and adds " text ".
        xml += (b & 0x40) ? " text " : "v" + std::to_string(b);
        break;
      default:
        xml += "<e/>";
        break;
    }
  }
  // Closing what is still open, innermost first, balances the tags whatever the bytes were.
  while (!open.empty()) {
    xml += "</";
    xml += open.back();
    xml += ">";
    open.pop_back();
  }
  return xml;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> stack;
  scan(raw, {true, true, true}, stack);
  scan(raw, {false, false, false}, stack);

  const std::string doc = well_formed(data, size);
  for (const bool ns : {true, false}) {
    // The raw scans may leave names behind, which would make the check below fail for a reason
    // unrelated to doc.
    stack.clear();
    scan(doc, {ns, true, false}, stack);
    if (!stack.empty()) std::abort();  // a well-formed document leaves a balanced stack
  }
  return 0;
}
