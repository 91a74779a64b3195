// Drives the engine in one process over many files, so that the benchmark measures the work
// per document without the start-up of the program:
//   engine_driver scan FILE...               the scan with a project that has no rules
//   engine_driver sql|json PROJECT FILE...   parse and convert each file to SQL text or JSON
//   engine_driver detect PROJECT FILE        template detection alone
// PROJECT is a project folder (HOME/Lorvane/projects/NAME); FILE may be @LIST, a file of paths.
// Prints one line "files=N out_bytes=M"; exits with 3 when the engine produced nothing, so the
// harness can tell "not there yet" from a measurement. With LORVANE_BENCH_DUMP=FILE the SQL or
// JSON text of every document is also written to FILE, to compare the output of two builds.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/console.h"
#include "core/session.h"
#include "detect/detection.h"
#include "output/json_output.h"
#include "output/sql_output.h"
#include "parser/parse_file.h"
#include "store/notation.h"

namespace fs = std::filesystem;
using namespace lorvane;

namespace {

Value read_map(const fs::path& file) {
  ReadResult r = read_file(file);
  if (!r.ok()) {
    std::cerr << "engine_driver: " << r.error->text() << "\n";
    return Value::empty_map();
  }
  return r.value.is_map() ? r.value : map_from_pairs(r.value);
}

bool logic_setting(const Value& config, std::string_view key, bool fallback) {
  Value v = lookup(config, key);
  if (v.is_word()) return form(v) == "true";
  return fallback;
}

// The project files the engine reads, loaded straight from the folder.
void load_project(Session& s, const fs::path& project) {
  s.folders.app_data_folder = project.parent_path().parent_path();
  s.folders.log_folder = s.folders.app_data_folder / "logs";
  fs::create_directories(s.folders.log_folder / "queries");
  s.project_state.project_name = project.filename().string();
  ReadResult config = read_file_as_block(project / "config.txt");
  if (config.ok()) {
    s.config.ignore_namespaces = logic_setting(config.value, "ignore-namespaces", true);
    s.config.ignore_tag_attributes = logic_setting(config.value, "ignore-tag-attributes", true);
    s.config.skip_schema_version_tag = logic_setting(config.value, "skip-schema-version-tag", true);
  }
  s.project_state.data_templates = read_map(project / "templates" / "data-templates.lvb");
  s.project_state.data_templates_morphology =
      read_map(project / "templates" / "data-templates.lvb");
  s.project_state.tags_matching_rules = read_map(project / "rules" / "tags-matching-rules.lvb");
  s.project_state.tag_casting_rules = read_map(project / "rules" / "tags-casting-rules.lvb");
  s.project_state.complex_extract_rules = read_map(project / "rules" / "complex-extract-rules.lvb");
  s.project_state.db_constraints_rules = read_map(project / "rules" / "db-constraints-rules.lvb");
  s.project_state.grow_rules = read_map(project / "rules" / "grow-rules.lvb");
  s.project_state.injection_rules = read_map(project / "rules" / "injection-rules.lvb");
  // The first section and its first subsection, as detection would pick for this corpus.
  const Map& sections = s.project_state.data_templates.as_map();
  if (!sections.empty()) {
    s.parser_state.section_name = Value::word(form(sections.entries().front().key));
    const Value& subsections = sections.entries().front().value;
    if (subsections.is_map() && !subsections.as_map().empty())
      s.parser_state.sub_section_name =
          Value::word(form(subsections.as_map().entries().front().key));
  }
}

// A project with one empty template and no rules: every value is only looked up and skipped.
void make_scan_project(Session& s, const fs::path& home) {
  fs::path project = home / "projects" / "scan";
  fs::create_directories(project / "templates");
  fs::create_directories(project / "rules");
  fs::create_directories(project / "ignores");
  std::ofstream(project / "templates" / "data-templates.lvb")
      << "scan: #(\n    scan: #(\n        id: #guid\n    )\n)\n";
  std::ofstream(project / "ignores" / "scan.txt");
  std::ofstream(project / "config.txt") << "ignore-tag-attributes: false\n";
  load_project(s, project);
  s.parser_state.skip_unknown_tags = true;
}

std::vector<std::string> expand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (!a.empty() && a[0] == '@') {
      std::ifstream list(a.substr(1));
      for (std::string line; std::getline(list, line);)
        if (!line.empty()) files.push_back(line);
    } else {
      files.push_back(a);
    }
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: engine_driver scan FILE... | sql|json|detect PROJECT FILE...\n";
    return 2;
  }
  std::string mode = argv[1];
  std::vector<std::string> rest(argv + 2, argv + argc);
  std::ofstream quiet("/dev/null");
  Console console(quiet);
  Session session(console);
  if (mode == "scan") {
    const char* tmp = std::getenv("TMPDIR");
    fs::path home = fs::path(tmp ? tmp : "/tmp") / ("lorvane-scan-" + std::to_string(::getpid()));
    make_scan_project(session, home);
  } else {
    load_project(session, rest.front());
    rest.erase(rest.begin());
  }
  if (mode == "detect") install_template_detection(session);
  std::vector<std::string> files = expand(rest);
  size_t out_bytes = 0;
  const char* dump_path = std::getenv("LORVANE_BENCH_DUMP");
  std::ofstream dump;
  if (dump_path) dump.open(dump_path, std::ios::binary);
  for (const std::string& file : files) {
    session.parser_state.file_full_path = file;
    if (mode == "detect") {
      if (session.template_detection == nullptr) {
        std::cerr << "template detection is not installed\n";
        return 3;
      }
      discard(session.template_detection->morphology_analize(session));
      out_bytes += session.parser_state.sub_section_name.is_none() ? 0 : 1;
      continue;
    }
    MaybeError parsed = parse_file(session);
    if (parsed) {
      std::cerr << "parse-file: " << parsed->message() << "\n";
      return 1;
    }
    if (mode == "sql") {
      if (MaybeError e = data_to_sql(session, SqlMode::PlainText))
        std::cerr << e->message() << "\n";
      out_bytes += session.full_plain_text_sql.size();
      if (dump_path) dump << session.full_plain_text_sql;
    } else if (mode == "json") {
      if (MaybeError e = convert_data_to_json(session)) std::cerr << e->message() << "\n";
      out_bytes += session.json_data.size();
      if (dump_path) dump << session.json_data;
    } else if (session.parser_state.file_checksum) {
      out_bytes += 1;  // the scan ran (a real parse stores the checksum)
    }
  }
  if (mode == "scan") fs::remove_all(session.folders.app_data_folder);
  std::cout << "files=" << files.size() << " out_bytes=" << out_bytes << "\n";
  return out_bytes == 0 ? 3 : 0;
}
