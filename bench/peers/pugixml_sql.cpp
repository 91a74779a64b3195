// Peer: the plain C++ program a user would write instead of a Lorvane project. It loads each
// notice of the benchmark corpus into a pugixml DOM, walks it, and writes the same SQL text as
// Lorvane's one-shot conversion with bench/project (the four tables, per-lot item numbers, the
// notice number injected into every row, the casts, the doc type mapping and the ON CONFLICT
// clauses). bench/run checks its output byte for byte against Lorvane's (GUIDs aside).
//
// Usage: pugixml_sql OUTDIR FILE|@LIST...   writes OUTDIR/BASE.sql for each FILE
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Row = std::vector<std::string>;  // SQL literals

// Cuts at the first colon: "ns2:notice" gives "notice", and a name without a colon comes back
// whole. The view points into the given string, so it must not outlive the document that owns the
// name.
std::string_view local_name(const char* name) {
  std::string_view n(name);
  auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The first child element with this local name (namespace prefixes ignored).
pugi::xml_node child(pugi::xml_node node, std::string_view name) {
  // An empty node has no first child, so searching below a missing element ends in the empty
  // result. Callers rely on this when they chain child(...).children() without a check.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && local_name(c.name()) == name) return c;
  return {};
}

// Follows the path one level at a time, taking the first match at each, and returns the first
// piece of text directly inside the last element. A missing step gives nullopt, which becomes NULL
// in the SQL, while an element that exists but is empty gives an empty string and is written as
// ''.
std::optional<std::string> text(pugi::xml_node node, std::initializer_list<std::string_view> path) {
  for (auto name : path) {
    node = child(node, name);
    if (!node) return std::nullopt;
  }
  return std::string(node.child_value());
}

// The name is compared in full, prefix included, unlike element names in child().
std::optional<std::string> attribute(pugi::xml_node node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return std::nullopt;
  return std::string(a.value());
}

// Doubles each single quote as SQL string literals require: O'Neil becomes 'O''Neil'. Other
// characters, backslashes included, pass through unchanged.
std::string quoted(const std::optional<std::string>& s) {
  if (!s) return "NULL";
  std::string out = "'";
  for (char c : *s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// Prints the shortest digits that read back to the same double and gives the mantissa a decimal
// point: "250.00" becomes 250.0 and "1e30" becomes 1.0e+30. Text that does not start with a
// number, or gives an infinity or NaN, becomes NULL; characters after the number are ignored.
std::string real(const std::optional<std::string>& s) {
  if (!s) return "NULL";
  char* end = nullptr;
  double d = std::strtod(s->c_str(), &end);
  if (end == s->c_str() || !std::isfinite(d)) return "NULL";
  char buffer[64];
  auto [stop, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string t(buffer, stop);
  // The exponent is split off first because ".0" has to go before it. Without an exponent, e is
  // npos and substr takes the whole text.
  auto e = t.find_first_of("eE");
  std::string mantissa = t.substr(0, e);
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  return e == std::string::npos ? mantissa : mantissa + t.substr(e);
}

// Reads the text as a double and cuts the fraction toward zero, so "12.7" gives 12 and "-3.9"
// gives -3. Missing or non-numeric text gives NULL.
std::string integer(const std::optional<std::string>& s) {
  if (!s) return "NULL";
  char* end = nullptr;
  double d = std::strtod(s->c_str(), &end);
  if (end == s->c_str()) return "NULL";
  return std::to_string(static_cast<long long>(d));
}

// Only the exact text "true" is true; "TRUE", "1" and an empty element give false. NULL is kept
// for a missing element.
std::string logic(const std::optional<std::string>& s) {
  if (!s) return "NULL";
  return *s == "true" ? "true" : "false";
}

// Takes each of the 32 digits from the low four bits of a fresh random number, and puts hyphens
// before digits 8, 12, 16 and 20 to form groups of 8-4-4-4-12. No digit is reserved for a GUID
// version.
std::string guid(std::mt19937_64& rng) {
  static const char* hex = "0123456789ABCDEF";
  std::string g;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) g += '-';
    g += hex[rng() & 15];
  }
  return g;
}

// Writes one INSERT that carries all rows of a table, or nothing at all when there are none. The
// cells are copied as they are, so they must already be SQL literals in the same order and number
// as the columns; the function does not check this.
void statement(std::string& out, const char* table, const std::vector<const char*>& columns,
               const std::vector<Row>& rows, const std::vector<const char*>& keys) {
  if (rows.empty()) return;
  out += "INSERT INTO ";
  out += table;
  out += " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    out += columns[i];
    out += '"';
  }
  out += ")\n VALUES ";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) out += ',';
    out += '(';
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      if (i) out += ", ";
      out += rows[r][i];
    }
    out += ')';
  }
  out += "\n ON CONFLICT (";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    out += keys[i];
    out += '"';
  }
  out += ")\n DO UPDATE SET ";
  // EXCLUDED is the row that was offered for insertion, so a conflict overwrites the stored row.
  // Every column is assigned, keys included, which means a notice loaded again also gets its newly
  // generated id.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    out += columns[i];
    out += "\" = EXCLUDED.\"";
    out += columns[i];
    out += '"';
  }
  out += ";\n\n";
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast matters for bytes above 127, as in UTF-8 text: std::tolower is undefined for negative
  // values other than EOF.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Gathers the rows of all four tables in one walk and writes the statements afterwards, so each
// table gets a single INSERT however many notices the document holds. Notices are taken only from
// directly below the root element.
std::string convert(const pugi::xml_document& doc, std::mt19937_64& rng) {
  std::vector<Row> notices, lots, items, entities;
  pugi::xml_node root = doc.document_element();
  for (pugi::xml_node notice = root.first_child(); notice; notice = notice.next_sibling()) {
    if (notice.type() != pugi::node_element || local_name(notice.name()) != "notice") continue;
    const auto number = text(notice, {"number"});
    auto doc_type = text(notice, {"header", "docType"});
    // Only this one code is renamed, in any letter case ("ea44" too); other types pass through
    // unchanged, and a missing one stays NULL.
    if (doc_type && equal_ignoring_ascii_case(*doc_type, "EA44")) doc_type = "electronic-auction";
    notices.push_back(
        {quoted(guid(rng)), quoted(number), quoted(text(notice, {"publishDate"})),
         quoted(text(notice, {"href"})), quoted(doc_type),
         quoted(text(notice, {"header", "purchaseCode"})),
         quoted(text(notice, {"header", "placingWay"})), quoted(text(notice, {"buyer", "regNum"})),
         quoted(text(notice, {"buyer", "fullName"})), quoted(text(notice, {"buyer", "inn"})),
         quoted(text(notice, {"buyer", "address", "postCode"})),
         quoted(text(notice, {"buyer", "address", "city"})),
         quoted(text(notice, {"buyer", "address", "street"})),
         quoted(text(notice, {"object", "name"})), quoted(text(notice, {"object", "okpd2"})),
         real(text(notice, {"object", "maxPrice"})), quoted(text(notice, {"object", "currency"}))});
    // A notice without lots gives an empty node here, so the loop does not run. Each lot, item and
    // entity row repeats the notice number, which ties it to its notice.
    for (pugi::xml_node lot : child(notice, "lots").children()) {
      if (lot.type() != pugi::node_element || local_name(lot.name()) != "lot") continue;
      lots.push_back({quoted(number), quoted(attribute(lot, "id")),
                      integer(text(lot, {"lotNumber"})), quoted(text(lot, {"lotName"})),
                      real(text(lot, {"maxPrice"})), quoted(text(lot, {"currency"}))});
      // Numbering restarts in each lot, so two lots of one notice both have an item 1. That is why
      // the conflict key for items uses item_code and not item_number.
      int item_number = 0;
      for (pugi::xml_node item : child(lot, "items").children()) {
        if (item.type() != pugi::node_element || local_name(item.name()) != "item") continue;
        items.push_back({std::to_string(++item_number), quoted(number),
                         quoted(attribute(item, "code")), quoted(attribute(item, "unit")),
                         quoted(text(item, {"name"})), quoted(text(item, {"okpd2"})),
                         integer(text(item, {"quantity"})), real(text(item, {"price"})),
                         real(text(item, {"sum"})), logic(text(item, {"isDrug"}))});
      }
    }
    // Counts through the whole notice, skipping other elements, because the conflict key for
    // entities is number plus item_number.
    int entity_number = 0;
    for (pugi::xml_node entity : child(notice, "entities").children()) {
      if (entity.type() != pugi::node_element || local_name(entity.name()) != "entity") continue;
      // text() takes the first match at each step, so only the first award of an entity reaches
      // its row.
      entities.push_back({std::to_string(++entity_number), quoted(number),
                          quoted(attribute(entity, "role")), quoted(text(entity, {"inn"})),
                          quoted(text(entity, {"fullName"})),
                          integer(text(entity, {"awards", "award", "lotNumber"})),
                          real(text(entity, {"awards", "award", "amount"})),
                          quoted(text(entity, {"awards", "award", "date"}))});
    }
  }
  // A document without notices still yields this newline, so main writes an output file for it
  // too.
  std::string out = "\n";
  statement(out, "notice",
            {"id", "number", "publish_date", "href", "doc_type", "purchase_code", "placing_way",
             "buyer_reg_num", "buyer_name", "buyer_inn", "post_code", "city", "street",
             "object_name", "object_okpd2", "max_price", "currency"},
            notices, {"number"});
  statement(out, "lots",
            {"number", "lot_id", "lot_number", "lot_name", "lot_max_price", "lot_currency"}, lots,
            {"number", "lot_number"});
  statement(out, "items",
            {"item_number", "number", "item_code", "unit", "item_name", "item_okpd2", "quantity",
             "price", "item_sum", "is_drug"},
            items, {"number", "item_code"});
  statement(out, "entities",
            {"item_number", "number", "role", "entity_inn", "entity_name", "award_lot",
             "award_amount", "award_date"},
            entities, {"number", "item_number"});
  return out;
}

// Drops the folders and everything from the last ".xml" on: "in/a.xml" gives "a", and so does
// "in/a.xml.bak". The comparison is case-sensitive, so "A.XML" is kept whole.
std::string base_name(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind(".xml");
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pugixml_sql OUTDIR FILE|@LIST...\n");
    return 2;
  }
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    // A list file holds one path per line. Empty lines are skipped, and the other lines are used
    // as they stand, without trimming.
    if (argv[i][0] == '@') {
      std::ifstream list(argv[i] + 1);
      for (std::string line; std::getline(list, line);)
        if (!line.empty()) files.push_back(line);
    } else {
      files.emplace_back(argv[i]);
    }
  }
  // Seeded once and shared by all files, so GUIDs differ from run to run and have to be left out
  // when outputs are compared.
  std::mt19937_64 rng(std::random_device{}());
  int status = 0;
  for (const auto& file : files) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_file(file.c_str());
    if (!result) {
      std::fprintf(stderr, "pugixml_sql: %s: %s at %td\n", file.c_str(), result.description(),
                   result.offset);
      // A file that fails to parse is reported and skipped; the remaining files are still
      // converted, and the exit status becomes 1.
      status = 1;
      continue;
    }
    const std::string sql = convert(doc, rng);
    const std::string out = std::string(argv[1]) + "/" + base_name(file) + ".sql";
    std::FILE* f = std::fopen(out.c_str(), "wb");
    // Buffered bytes may reach the disk only in fclose, so its result counts as part of the write.
    if (!f || std::fwrite(sql.data(), 1, sql.size(), f) != sql.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "pugixml_sql: cannot write %s\n", out.c_str());
      status = 1;
    }
  }
  return status;
}
