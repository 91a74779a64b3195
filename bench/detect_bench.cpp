// Template detection against a plain parse of the same document. Detection offers each value to
// every subsection of every section whose rules know the chain; this driver measures what that
// costs on a project of 20 sections x 10 subsections and a 10 MB document, as a multiple of one
// plain parse: the conversion's parse with detection (its first pass, then the parse; the goal
// is at most 1.3x), and detection alone with both its passes, as the window runs it (at most 3x).
//
//   detect_bench [MEGABYTES] [REPETITIONS] [ONLY]
//
// ONLY (for a profiler) runs one measurement and prints its time: "plain", "detection",
// "with-detection" or "first-pass".
//
// The project and the document are generated into a temporary folder. Every section knows the
// document's header chains; only the first knows the chains of the repeated items, so the bulk
// of the values reaches the ten subsections of one section, as with a real family of documents.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"
#include "core/session.h"
#include "detect/detection.h"
#include "detect/first_pass_fill.h"
#include "detect/morphology_analize.h"
#include "parser/dispatch.h"
#include "parser/file_reset.h"
#include "parser/parse_file.h"
#include "project/config_loader.h"
#include "project/project_loaders.h"

namespace fs = std::filesystem;
using namespace lorvane;

namespace {

constexpr int kSections = 20;
constexpr int kSubsections = 10;

struct Key {
  std::string name;
  std::string chain;  // below the document's root element
};

const std::vector<Key> kHeaderKeys = {
    {"number", "number"},
    {"publish_date", "publishDate"},
    {"doc_type", "header docType"},
    {"purchase_code", "header purchaseCode"},
    {"buyer_name", "buyer fullName"},
    {"buyer_inn", "buyer inn"},
    {"city", "buyer address city"},
    {"street", "buyer address street"},
    {"object_name", "object name"},
    {"max_price", "object maxPrice"},
};
const std::vector<Key> kLotKeys = {{"lot_number", "lots lot lotNumber"},
                                   {"lot_name", "lots lot lotName"},
                                   {"lot_price", "lots lot maxPrice"}};
const std::vector<Key> kItemKeys = {{"item_name", "lots lot items item name"},
                                    {"quantity", "lots lot items item quantity"},
                                    {"price", "lots lot items item price"},
                                    {"item_sum", "lots lot items item sum"}};

std::string section_name(int s) {
  return s == 0 ? "notice" : "notice_v" + std::to_string(s + 1);
}

// Subsection v of a section leaves out its first v header keys, so the counts differ.
std::string subsection_template(int v) {
  std::ostringstream t;
  t << "        notice_" << v << ": #(\n            id: #guid\n";
  for (std::size_t k = static_cast<std::size_t>(v); k < kHeaderKeys.size(); ++k) {
    t << "            " << kHeaderKeys[k].name << ": none\n";
  }
  t << "            lots: [\n                lot: [\n";
  for (const Key& k : kLotKeys) t << "                    " << k.name << ": none\n";
  t << "                    items: [\n                        item: [\n";
  for (const Key& k : kItemKeys) t << "                            " << k.name << ": none\n";
  t << "                        ]\n                    ]\n                ]\n            ]\n";
  t << "        )\n";
  return t.str();
}

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

void write_project(const fs::path& folder) {
  std::ostringstream templates, rules, grow;
  for (int s = 0; s < kSections; ++s) {
    const std::string name = section_name(s);
    templates << name << ": #(\n";
    for (int v = 0; v < kSubsections; ++v) templates << subsection_template(v);
    templates << ")\n";
    rules << name << ": #(\n";
    const auto rule = [&](const Key& k, const std::string& prefix) {
      rules << "    " << k.name << ": [\"notice " << prefix << k.chain << "\"]\n";
    };
    for (const Key& k : kHeaderKeys) rule(k, "");
    // Only the first section knows the lots of this document family.
    for (const Key& k : kLotKeys) rule(k, s == 0 ? "" : "v" + std::to_string(s) + "_");
    for (const Key& k : kItemKeys) rule(k, s == 0 ? "" : "v" + std::to_string(s) + "_");
    rules << ")\n";
    grow << name
         << ": [\n    lots: [\"lots\"]\n    lot: [\"lot\"]\n    items: [\"items\"]\n    item: "
            "[\"item\"]\n]\n";
    write_file(folder / "ignores" / (name + ".txt"), "");
  }
  write_file(folder / "templates" / "data-templates.lvb", templates.str());
  write_file(folder / "rules" / "tags-matching-rules.lvb", rules.str());
  write_file(folder / "rules" / "grow-rules.lvb", grow.str());
  for (const char* empty : {"complex-extract-rules.lvb", "db-constraints-rules.lvb",
                            "injection-rules.lvb", "tags-casting-rules.lvb"}) {
    write_file(folder / "rules" / empty, "");
  }
  write_file(folder / "config.txt",
             "ignore-namespaces: true\nignore-tag-attributes: true\n"
             "skip-schema-version-tag: true\nuse-same-morphology-for-same-file-name-pattern: "
             "false\nuse-same-morphology-for-all-files-in-folder: false\n"
             "target-database: \"SQLite\"\n");
  write_file(folder / "job.txt", "job-number: 1\n");
}

std::string make_document(std::size_t target_bytes) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notice>\n<number>0001</number>"
      "<publishDate>2024-03-15</publishDate><header><docType>EA44</docType>"
      "<purchaseCode>77</purchaseCode></header><buyer><fullName>Школа 5</fullName><inn>7701</inn>"
      "<address><city>Казань</city><street>Main street, 4</street></address></buyer>"
      "<object><name>поставка paper</name><maxPrice>1200.50</maxPrice></object>\n<lots>\n";
  int lot = 0;
  while (xml.size() < target_bytes) {
    ++lot;
    xml += "<lot><lotNumber>" + std::to_string(lot) + "</lotNumber><lotName>ремонт office " +
           std::to_string(lot) + "</lotName><maxPrice>99.10</maxPrice><items>\n";
    for (int i = 1; i <= 20; ++i) {
      xml += "<item><name>товаров fuel " + std::to_string(i) + "</name><quantity>" +
             std::to_string(i * 3) + "</quantity><price>12.40</price><sum>" +
             std::to_string(i * 37) + ".20</sum></item>\n";
    }
    xml += "</items></lot>\n";
  }
  return xml + "</lots>\n</notice>\n";
}

// The process's processor time, in seconds: the runs are single-threaded, and on a shared
// machine the time other processes take from this one would swamp the ratios of wall times.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The best of `repetitions` runs, in processor seconds.
double best_of(int repetitions, const std::function<void()>& run) {
  double best = 1e300;
  for (int r = 0; r < repetitions; ++r) {
    const double start = cpu_seconds();
    run();
    best = std::min(best, cpu_seconds() - start);
  }
  return best;
}

void open_bench_project(Session& session, const fs::path& data_folder) {
  session.folders.app_data_folder = data_folder;
  session.folders.log_folder = data_folder / "logs";
  fs::create_directories(session.folders.queries_folder());
  session.project_state.project_name = "bench";
  discard(load_job_config(session));
  discard(load_data_templates(session));
  for (RuleFile f : {RuleFile::TagsMatching, RuleFile::TagCasting, RuleFile::ComplexExtract,
                     RuleFile::DbConstraints, RuleFile::Grow, RuleFile::Injection}) {
    discard(load_rule_file(session, f));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string only = argc > 3 ? argv[3] : "";
  if (!only.empty() && only != "plain" && only != "detection" && only != "with-detection" &&
      only != "first-pass") {
    std::cerr << "detect_bench: ONLY is plain, detection, with-detection or first-pass\n";
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "lorvane-detect-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::cerr << "detect_bench: cannot make a temporary folder\n";
    return 1;
  }
  const fs::path root = pattern;
  const fs::path data_folder = root / "Lorvane";
  write_project(data_folder / "projects" / "bench");
  const fs::path xml = root / "in" / "document.xml";
  write_file(xml, make_document(static_cast<std::size_t>(megabytes * 1000 * 1000)));

  std::ostringstream discarded;
  Console quiet(discarded);
  Session session(quiet);
  open_bench_project(session, data_folder);
  session.parser_state.file_full_path = xml.string();

  // A plain parse of the known template; the checksum is cleared so every run parses.
  // A measurement left out by ONLY takes no time.
  const auto measure = [&](const char* name, const std::function<void()>& run) {
    return only.empty() || only == name ? best_of(repetitions, run) : 0.0;
  };
  const double plain = measure("plain", [&] {
    session.parser_state.section_name = Value::word("notice");
    session.parser_state.sub_section_name = Value::word("notice_0");
    session.parser_state.file_checksum.reset();
    discard(parse_file(session));
  });
  const double detection = measure("detection", [&] { discard(morphology_analize(session)); });
  // The conversion's parse of a document whose template is not known: parse-file runs the
  // installed detection first (its files kept between documents, as in a queue).
  install_template_detection(session);
  discarded.str("");
  const double parse_with_detection = measure("with-detection", [&] {
    session.parser_state.section_name = Value();
    session.parser_state.sub_section_name = Value();
    session.parser_state.file_checksum.reset();
    discard(parse_file(session));
  });
  session.template_detection.reset();
  const bool detected = discarded.str().find("Morphology analysis...") != std::string::npos;

  // The first pass alone, with and without skipping the fill passes that change nothing.
  const auto read = read_file_content(session);
  const std::string content = read ? *read : std::string();
  const auto first_pass = [&](bool skipping) {
    return measure("first-pass", [&] {
      discard(load_data_templates(session));
      session.parser_state.check_morphology_mode = true;
      session.parser_state.check_morphology_mode_first_pass = true;
      if (skipping) {
        FirstPassFill(session).run(content);
      } else {
        run_parser(session, content);
      }
    });
  };
  const double skipping = first_pass(true);
  const double every_pass = only.empty() ? first_pass(false) : 0.0;
  if (!only.empty()) {
    std::printf("%s: %.3f s\n", only.c_str(), plain + detection + parse_with_detection + skipping);
    fs::remove_all(root);
    return 0;
  }

  std::ostringstream selected;
  selected << session.parser_state.section_name.spelling() << "/"
           << session.parser_state.sub_section_name.spelling();
  std::printf("document: %.1f MB, project: %d sections x %d subsections\n",
              static_cast<double>(fs::file_size(xml)) / 1e6, kSections, kSubsections);
  std::printf("plain parse: %.3f s\ndetection:   %.3f s (selected %s)\n", plain, detection,
              selected.str().c_str());
  std::printf("parse with detection: %.3f s%s\n", parse_with_detection,
              detected ? "" : " (detection did not run)");
  std::printf("parse with detection / plain parse: %.2fx (goal: at most 1.3x)\n",
              parse_with_detection / plain);
  std::printf("detection alone / plain parse: %.2fx (goal: at most 3x)\n", detection / plain);
  std::printf("first pass: %.3f s skipping idle fill passes, %.3f s running every one\n", skipping,
              every_pass);
  fs::remove_all(root);
  return 0;
}
