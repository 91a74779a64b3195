// The run state of the parser, template detection and the processing loop. One instance lives
// in the Session. Fields keep the documented names (hyphens become underscores, "?" dropped).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/value.h"

namespace lorvane {

// A fill scope: 1-based positions from the root of `data`, each selecting a block of the block
// before. None and the empty path both mean the root.
using PositionPath = std::vector<int>;

struct ParserState {
  // Set by the command line.
  bool start_immediately = false;
  bool show_ui = true;
  bool log_unknown_tags = false;
  bool skip_unknown_tags = false;
  std::optional<std::string> file_full_path;

  // The selected template (words or none) and the rule editors' section.
  Value section_name;
  Value sub_section_name;
  Value alias_section_name;

  // Dispatch mode: none outside detection, true while detecting, false for the real parse.
  std::optional<bool> check_morphology_mode;
  bool check_morphology_mode_first_pass = false;

  // Per-file fill state.
  std::vector<std::string> tags_stack;
  // A tag waiting to be emitted before the next value (malformed closing tags with "=").
  std::optional<std::string> tag_with_attrs_name;
  Value list_of_tilda_words = Value::empty_block();
  Value tilda_words_with_values = Value::empty_map();
  Value complex_extract_queue = Value::empty_map();
  std::optional<PositionPath> latest_block_in_data;
  std::string file_guid;
  std::optional<std::string> file_checksum;  // 8 hexadecimal digits, or none

  // Unknown chains, each in bracketed form (["a" "b"]); no duplicates.
  std::vector<std::string> unknown_tag_list;

  // Template detection memories: pattern or folder word -> #(section: .. sub-section: ..).
  Value files_pattern_names_map = Value::empty_map();
  Value folders_morphology = Value::empty_map();
  // The statistics map of the last detection (section -> subsection -> filled-count, color,
  // is-best), which the window's section list shows; none until a detection ran.
  Value morphology_statistics;

  // Database jobs.
  Value selected_where_condition_content;
  bool is_process_active = false;
  bool is_source_db_connected = false;
  bool is_target_db_connected = false;
  int count = 0;
  int processed_count = 0;
};

}  // namespace lorvane
