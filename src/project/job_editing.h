// Editing the open project's job (project-state/job-content) from the main window: the active
// sub-configuration, adding and removing sub-configurations, the job editor's store rule that
// turns a panel's text fields into a sub-configuration, the job fields of the Database page,
// and writing "job.txt". Plain functions over texts: the window only passes what its widgets
// hold and shows what comes back.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/session.h"
#include "store/value.h"

namespace lorvane {

// What an edit of the job did: whether it changed the job, and the block of where-condition it
// chose as the selected sub-configuration, if it chose one. The project keeps no parser state:
// the caller sets its selection from `selected`.
struct [[nodiscard]] JobEdit {
  bool changed = false;
  std::optional<Value> selected;
  explicit operator bool() const { return changed; }
};

// change-active-job-config: job-number becomes `number` and that block of where-condition the
// selected sub-configuration; prints "Job number:" and the number. A number without a block is
// refused with a message and changes nothing. Changed when the number was taken.
JobEdit change_active_job_config(Session& session, int number);

// get-list-of-job-subconfigs: the drop-down's texts "1" to the count of sub-configurations and
// the 0-based entry of job-number (-1 when job-number has no block).
struct JobSubconfigList {
  std::vector<std::string> items;
  int selected = -1;
};
JobSubconfigList get_list_of_job_subconfigs(const Session& session);

// add-section-to-where-condition-item: appends an empty sub-configuration.
bool add_section_to_where_condition_item(Session& session);

// What a job panel carries: its 1-based number (the block's position in where-condition).
struct JobPanelExtra {
  std::optional<int> panel_number;
};

// delete-section-from-where-condition-by-number: removes the panel's block while more than one
// is left and makes sub-configuration 1 active (and selected). Changed when a block was removed.
JobEdit delete_section_from_where_condition_by_number(Session& session,
                                                      const std::optional<JobPanelExtra>& panel);

// The job editor's store rule for one panel's fields: `texts` holds the pairs of texts in order
// (column name, value, column name, value, ...). Returns the sub-configuration as a key/value
// block; pairs that cannot be stored are dropped with their message.
Value read_job_panel(Console& console, const std::vector<std::string>& texts);

// save-panel-data: the panel's fields replace its block of where-condition (in memory; the file
// is written by save_full_job_to_file); the new block is selected when the panel is the active
// sub-configuration. Changed when the block was replaced.
JobEdit save_panel_data(Session& session, const std::optional<JobPanelExtra>& panel,
                        const std::vector<std::string>& texts);

// What a job panel shows: for each key/value pair of its block the key's name and the value as
// text (dates as 2024-01-01, two separated by a blank; anything else its Form).
struct JobPanelView {
  int number = 0;  // 1-based
  bool active = false;
  std::vector<std::pair<std::string, std::string>> pairs;
};
std::vector<JobPanelView> job_panel_views(const Session& session);

// The job fields of the Database page.
struct JobFields {
  std::optional<int> job_number;  // the drop-down's selected position (1-based)
  std::string table;              // xml-table-name
  std::string limit;
  std::string path_column;      // the second word of select-fields
  std::string order_column;     // order_by's first piece, its double quotes removed
  std::string order_direction;  // order_by's second piece
};
// The job part of set-settings-to-ui.
JobFields job_fields_from_job(const Session& session);

// save-full-job-to-file: the fields into the job, then "job.txt" written (comments are lost);
// prints "new job-content saved". A limit that is not a positive whole number or a path column
// that is not one word is refused with a message, and nothing changes. True when written.
bool save_full_job_to_file(Session& session, const JobFields& fields);

// The Database page's Discard: "job.txt" read again, and its active sub-configuration (none
// when it has none) selected. Changed when it was read.
JobEdit discard_job_changes(Session& session);

}  // namespace lorvane
