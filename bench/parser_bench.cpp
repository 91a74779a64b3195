// Parser benchmark: procurement-like documents of 100 KB, 10 MB and 100 MB (lots of repeated
// items with attributes and a namespace), parsed with a matching project. Prints the speed of
// each size and the time ratio between sizes; the fill pass must scale linearly, so ten times
// the size should take about ten times the time.
//
// Usage: lorvane_parser_bench [max-megabytes]   (default 100)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "core/session.h"
#include "parser/parse_file.h"
#include "store/notation.h"

namespace {

using namespace lorvane;

// The size is checked only between lots, so the text ends up at least target_bytes long, exceeding
// it by at most one lot and the closing tags. Even a target of 0 gives a well-formed document,
// just without lots.
std::string document(std::size_t target_bytes) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<ns2:export xmlns:ns2=\"urn:x\">\n<ns2:notice>\n"
      "<number>0373100000124000001</number><buyer><name>ООО &quot;Ромашка&quot;</name>"
      "<inn>7701234567</inn></buyer>\n";
  int lot = 0;
  while (xml.size() < target_bytes) {
    ++lot;
    xml += "<lot id=\"L" + std::to_string(lot) + "\"><title>Поставка " + std::to_string(lot) +
           "</title>\n";
    // In lot 3 the second item has code "3-2", quantity 14 and price 2.50. Quantities are whole
    // numbers and prices have decimals, which matches the two cast lists in set_up.
    for (int i = 1; i <= 10; ++i) {
      xml += "<item code=\"" + std::to_string(lot) + "-" + std::to_string(i) +
             "\"><name>paper A4</name><quantity>" + std::to_string(i * 7) + "</quantity><price>" +
             std::to_string(i) + ".50</price></item>\n";
    }
    xml += "</lot>\n";
  }
  return xml + "</ns2:notice>\n</ns2:export>\n";
}

// Used only for the notation literals in this program, so a text that doesn't read ends the whole
// run rather than being returned as an error.
Value parse(const std::string& text) {
  const ReadResult r = read(text);
  if (!r.ok()) {
    std::fprintf(stderr, "%s\n", r.error->text().c_str());
    std::exit(1);
  }
  return r.value;
}

// Files one rule text under the key "notice", the same word that set_up stores as the section
// name. Renaming the section means changing it here as well.
Value section(const char* text) {
  Value m = Value::empty_map();
  m.as_map().put(Value::word("notice"), parse(text));
  return m;
}

// Builds the project directly in the session instead of loading its files; only the ignore list is
// written to disk, and it is empty. Call it on a new session, before parse_file.
void set_up(Session& s, const std::filesystem::path& root) {
  s.folders.app_data_folder = root;
  s.folders.log_folder = root / "logs";
  std::filesystem::create_directories(root / "projects" / "bench" / "ignores");
  std::ofstream(root / "projects" / "bench" / "ignores" / "notice.txt") << "";
  auto& ps = s.project_state;
  ps.project_name = "bench";
  Value sub = Value::empty_map();
  // The nesting of lot and item mirrors the document, where each lot holds ten items.
  sub.as_map().put(Value::word("main"),
                   map_from_pairs(parse("id: #guid number: none buyer_name: none inn: none "
                                        "lot: [title: none item: [name: none quantity: none "
                                        "price: none]]")));
  ps.data_templates = Value::empty_map();
  ps.data_templates.as_map().put(Value::word("notice"), sub);
  ps.tags_matching_rules = Value::empty_map();
  // Each rule maps a template key to the chain of tags leading to its value. The chain is what
  // separates the two name elements: "notice buyer name" fills buyer_name, "notice lot item name"
  // fills name. The chains leave out the export root and the ns2 prefix.
  ps.tags_matching_rules.as_map().put(
      Value::word("notice"),
      map_from_pairs(parse("number: [\"notice number\"] buyer_name: [\"notice buyer name\"] "
                           "inn: [\"notice buyer inn\"] title: [\"notice lot title\"] "
                           "name: [\"notice lot item name\"] "
                           "quantity: [\"notice lot item quantity\"] "
                           "price: [\"notice lot item price\"]")));
  ps.grow_rules = section("[lot: [\"lot\"] item: [\"item\"]]");
  ps.tag_casting_rules = section(
      "[integer-list: [[to-integer to-float] [quantity]] float-list: [[to-float] [price]]]");
  ps.injection_rules = section("[enumerate-nodes: [item] inject-tag-to-every-children: [number]]");
  // Both words must match the keys put into data_templates above; with the template chosen here,
  // the benchmark needs no detection.
  s.parser_state.section_name = Value::word("notice");
  s.parser_state.sub_section_name = Value::word("main");
}

}  // namespace

int main(int argc, char** argv) {
  const double max_mb = argc > 1 ? std::atof(argv[1]) : 100.0;
  const auto root = std::filesystem::temp_directory_path() / "lorvane-parser-bench";
  std::filesystem::create_directories(root);
  std::vector<std::pair<double, double>> results;  // MB, seconds
  for (const double mb : {0.1, 10.0, 100.0}) {
    // The sizes rise, so the first one over the limit ends the loop: an argument of 10 runs 0.1
    // and 10, and one below 0.1 runs nothing.
    if (mb > max_mb) break;
    const std::string xml = document(static_cast<std::size_t>(mb * 1048576));
    const auto file = root / "notice.xml";
    std::ofstream(file, std::ios::binary) << xml;
    std::ostringstream sink;
    Console console(sink);
    // Every size gets a new session, so no parsed data or checksum carries over from the previous
    // document. Its console writes into a string, which keeps messages out of the printed results.
    Session session(console);
    set_up(session, root);
    session.parser_state.file_full_path = file.string();
    // Generating and writing the document and setting up the project are done by now, so they stay
    // out of the measured time.
    const auto start = std::chrono::steady_clock::now();
    const auto error = parse_file(session);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (error) std::fprintf(stderr, "parse failed: %s\n", error->message().c_str());
    // Taken from the text itself, because document overshoots the requested size.
    const double real_mb = static_cast<double>(xml.size()) / 1048576.0;
    results.emplace_back(real_mb, seconds);
    // The halving is there because the data block holds keys and values in turn, two entries for
    // each top-level value.
    std::printf("%9.1f MB  %8.3f s  %8.1f MB/s  (%zu top-level values)\n", real_mb, seconds,
                real_mb / seconds, session.data.as_block().size() / 2);
  }
  // Compares each size with the one before it, so a single result prints no ratio. From 0.1 to 10
  // the size grows about 100 times, and linear parsing would show a time ratio close to that too.
  for (std::size_t i = 1; i < results.size(); ++i) {
    std::printf("size x%.0f -> time x%.1f\n", results[i].first / results[i - 1].first,
                results[i].second / results[i - 1].second);
  }
  std::filesystem::remove_all(root);
  return 0;
}
