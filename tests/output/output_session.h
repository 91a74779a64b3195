// A Session for output tests, loaded from a small notation text:
//   section: orders  sub-section: orders  delete-data-before-insert: false
//   template: [...]  (the subsection template, data-pointer)
//   rules: [...]     (db-constraints-rules: section -> table -> columns)
//   data: [...]      (the parsed document)
// Console lines are captured; the log folder is a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/console.h"
#include "core/session.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane::testing {

class OutputSession {
 public:
  OutputSession() : session(captured.console) {
    session.project_state.project_name = "demo";
    session.folders.app_data_folder = dir.path();
    session.folders.log_folder = dir.path() / "logs";
  }
  explicit OutputSession(std::string_view notation) : OutputSession() { load(notation); }

  void load(std::string_view notation) {
    const ReadResult read = read_as_block(notation);
    ASSERT_TRUE(read.ok()) << read.error->text();
    const Value& spec = read.value;
    const Value section = lookup(spec, "section");
    const Value sub = lookup(spec, "sub-section");
    session.parser_state.section_name = section.is_none() ? Value() : Value::word(form(section));
    session.parser_state.sub_section_name = sub.is_none() ? Value() : Value::word(form(sub));
    const Value template_pairs = lookup(spec, "template");
    session.data_pointer =
        template_pairs.is_block() ? map_from_pairs(template_pairs) : Value::empty_map();
    const Value rules = lookup(spec, "rules");
    session.project_state.db_constraints_rules =
        rules.is_block() ? map_from_pairs(rules) : Value::empty_map();
    const Value data = lookup(spec, "data");
    session.data = data.is_block() ? data : Value::empty_block();
    const Value delete_first = lookup(spec, "delete-data-before-insert");
    session.config.delete_data_before_insert =
        delete_first.is_any_word() && equal_ignoring_case(delete_first.spelling(), "true");
  }

  std::string console() const { return captured.text(); }
  std::filesystem::path queries() const { return session.folders.queries_folder(); }

  TempDir dir;
  CapturedConsole captured;
  Session session;
};

}  // namespace lorvane::testing
