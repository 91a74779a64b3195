// A Session with a small project in a temporary folder, for the parser tests: one section with
// one subsection "main", the rule maps given as notation text, and the ignore file of the
// section.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/console.h"
#include "core/session.h"
#include "parser/parse_file.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane::testing {

struct ParserCase {
  std::string section = "notice";
  std::string template_text;  // the subsection template, key/value pairs
  std::string matching;       // key: ["chain" ...] pairs
  std::string grow;           // node: ["element" ...] pairs
  std::string casting;        // casting lists
  std::string extract;        // key: [acceptor: [body] ...] pairs
  std::string injection;      // injection rules; empty: none for the section
  std::string ignores;        // the ignore file's text; nullptr-like "<missing>" for no file
  bool ignore_namespaces = true;
  bool ignore_tag_attributes = true;
  bool skip_schema_version_tag = true;
  std::string target_database = "SQLite";
};

class ParserFixture {
 public:
  explicit ParserFixture(const ParserCase& c);

  // Writes the XML into the temporary folder and parses it; returns parse-file's result.
  MaybeError parse(const std::string& xml, const std::string& file_name = "input.xml");
  // `data` with the file GUID replaced by the text "GUID", written in the notation.
  std::string data_text() const;
  Value data_without_guid() const;

  TempDir dir;
  CapturedConsole out;
  Session session;
  std::filesystem::path project_folder;
};

// Reads a case from notation text: section:, template: [...], matching: [...], grow: [...],
// casting: [...], extract: [...], injection: [...], ignores: "..." and the config switches.

namespace fixture_detail {

inline Value read_or_throw(const std::string& text) {
  const ReadResult r = read_as_block(text);
  if (!r.ok()) throw std::runtime_error("bad case text: " + r.error->text());
  return r.value;
}

inline Value section_map(const std::string& section, const Value& content) {
  Value map = Value::empty_map();
  map.as_map().put(Value::word(section), content);
  return map;
}

inline void replace_guid(Value& v, const std::string& guid) {
  if (v.is_string() && v.as_string() == guid) {
    v = Value::string("GUID");
    return;
  }
  if (v.is_block()) {
    for (auto& e : v.as_block().values()) replace_guid(e, guid);
  }
}

inline std::string text_of(const Value& block, std::string_view key) {
  const Value v = lookup(block, key);
  if (v.is_block()) return write_only(v);
  if (v.is_string()) return v.as_string();
  return {};
}

}  // namespace fixture_detail

inline ParserCase parser_case_from_text(const std::string& text) {
  const Value c = fixture_detail::read_or_throw(text);
  ParserCase pc;
  if (const Value s = lookup(c, "section"); !s.is_none()) pc.section = form(s);
  pc.template_text = fixture_detail::text_of(c, "template");
  pc.matching = fixture_detail::text_of(c, "matching");
  pc.grow = fixture_detail::text_of(c, "grow");
  pc.casting = fixture_detail::text_of(c, "casting");
  pc.extract = fixture_detail::text_of(c, "extract");
  pc.injection = fixture_detail::text_of(c, "injection");
  if (const Value i = lookup(c, "ignores"); i.is_string()) pc.ignores = i.as_string();
  auto flag = [&](std::string_view key, bool& field) {
    const Value v = lookup(c, key);
    if (v.is_any_word()) field = equal_ignoring_case(v.spelling(), "true");
  };
  flag("ignore-namespaces", pc.ignore_namespaces);
  flag("ignore-tag-attributes", pc.ignore_tag_attributes);
  flag("skip-schema-version-tag", pc.skip_schema_version_tag);
  if (const Value t = lookup(c, "target-database"); t.is_string())
    pc.target_database = t.as_string();
  return pc;
}

inline ParserFixture::ParserFixture(const ParserCase& c) : session(out.console) {
  session.folders.app_data_folder = dir.path();
  session.folders.log_folder = dir.path() / "logs";
  std::filesystem::create_directories(session.folders.log_folder);
  project_folder = dir.path() / "projects" / "demo";
  std::filesystem::create_directories(project_folder / "ignores");
  std::filesystem::create_directories(project_folder / "rules");
  if (c.ignores != "<missing>")
    write_text(project_folder / "ignores" / (c.section + ".txt"), c.ignores);

  auto& ps = session.project_state;
  ps.project_name = "demo";
  Value subsection = Value::empty_map();
  subsection.as_map().put(Value::word("main"),
                          map_from_pairs(fixture_detail::read_or_throw(c.template_text)));
  ps.data_templates = fixture_detail::section_map(c.section, subsection);
  Value morph_sub = Value::empty_map();
  morph_sub.as_map().put(Value::word("main"),
                         map_from_pairs(fixture_detail::read_or_throw(c.template_text)));
  ps.data_templates_morphology = fixture_detail::section_map(c.section, morph_sub);
  ps.tags_matching_rules = fixture_detail::section_map(
      c.section, map_from_pairs(fixture_detail::read_or_throw(c.matching)));
  ps.grow_rules = fixture_detail::section_map(c.section, fixture_detail::read_or_throw(c.grow));
  if (!c.casting.empty())
    ps.tag_casting_rules =
        fixture_detail::section_map(c.section, fixture_detail::read_or_throw(c.casting));
  ps.complex_extract_rules =
      fixture_detail::section_map(c.section, fixture_detail::read_or_throw(c.extract));
  if (!c.injection.empty())
    ps.injection_rules =
        fixture_detail::section_map(c.section, fixture_detail::read_or_throw(c.injection));

  session.config.ignore_namespaces = c.ignore_namespaces;
  session.config.ignore_tag_attributes = c.ignore_tag_attributes;
  session.config.skip_schema_version_tag = c.skip_schema_version_tag;
  session.config.target_database = DatabaseName(c.target_database);
  session.parser_state.section_name = Value::word(c.section);
  session.parser_state.sub_section_name = Value::word("main");
}

inline MaybeError ParserFixture::parse(const std::string& xml, const std::string& file_name) {
  const auto file = dir.path() / file_name;
  write_text(file, xml);
  session.parser_state.file_full_path = file.string();
  return parse_file(session);
}

inline Value ParserFixture::data_without_guid() const {
  Value d = deep_copy(session.data);
  fixture_detail::replace_guid(d, session.parser_state.file_guid);
  return d;
}

// The notation text of a data block with its top-level keys on their own lines and no other
// line breaks, so that layout never matters.
inline std::string layout(Value data) {
  data = deep_copy(data);
  std::function<void(Value&)> clear = [&](Value& v) {
    v.set_new_line(false);
    if (v.is_block()) {
      for (auto& e : v.as_block().values()) clear(e);
    }
  };
  clear(data);
  mark_new_lines(data.as_block(), 2);
  std::string text = write_only(data);
  if (!text.empty() && text.front() == '\n') text.erase(0, 1);
  return text;
}

inline std::string ParserFixture::data_text() const {
  return layout(data_without_guid());
}

}  // namespace lorvane::testing
