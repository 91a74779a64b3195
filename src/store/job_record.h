// The job of a project ("job.txt", held as read in project-state/job-content): the one place that
// knows each key's spelling and the type its users take it as. The job is read without
// evaluation, so a key may hold any kind; each accessor says what it makes of the others.
//
// A JobRecord is a view: it shares the job's block, so what it sets is set in the job, and a
// key it sets that the job lacks is appended on a line of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace lorvane {

// What the queries use when the job lacks the key (the values of a new project's job).
inline constexpr std::string_view kDefaultXmlTableName = "xml_files";
inline constexpr std::string_view kDefaultLimit = "1000";
inline constexpr std::string_view kDefaultOrderBy = "id ASC";

class JobRecord {
 public:
  // `job` is project-state/job-content: a key/value block, or none when no job is loaded.
  explicit JobRecord(Value job);

  // A key/value block: only such a job is read or changed.
  bool is_loaded() const;

  // job-number, when it is an integer.
  std::optional<int> job_number() const;
  // job-number of any kind, none when absent (the alerts report it as it stands).
  Value job_number_as_read() const;
  // where-condition: the block of sub-configurations, or none when absent or not a block.
  Value where_condition() const;
  // The block at position job-number of where-condition, or nothing when there is none.
  std::optional<Value> active_sub_configuration() const;
  // select-fields: its words (the id column, the path column, then optional ones); empty when
  // absent or not a block.
  std::vector<Value> select_fields() const;
  // xml-table-name, limit and order_by as text (the value's Form), nothing when absent.
  std::optional<std::string> xml_table_name() const;
  std::optional<std::string> limit() const;
  std::optional<std::string> order_by() const;

  // Each returns false, changing nothing, when no job is loaded.
  bool set_job_number(int number);
  bool set_where_condition(Value blocks);
  bool set_xml_table_name(const std::string& table);
  bool set_limit(int limit);
  bool set_order_by(const std::string& order_by);
  // The second word of select-fields (select-fields becomes id xml_path first when absent, and
  // gets an id column when empty).
  bool set_path_column(const std::string& column);

  const Value& content() const { return job_; }

 private:
  Value field(std::string_view key) const;
  std::optional<std::string> text_of(std::string_view key) const;
  bool set(std::string_view key, Value value);

  Value job_;
};

// Whether a sub-configuration's forced_processing condition is true: not none and not false
// (the words true and false count as logic values; any other value counts as true).
bool forces_processing(const Value& sub_configuration);

}  // namespace lorvane
