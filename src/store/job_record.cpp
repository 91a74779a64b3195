/*
 * Reads and changes the key/value block of one job, with each key's spelling held in one constant.
 * Getters go through field, which yields none when the job is not a block, and setters go through
 * set, which refuses such a job. Changes land in the block that job_ holds, in memory; writing it
 * to disk is not done here.
 */
#include "store/job_record.h"

#include <utility>

#include "store/notation.h"

namespace lorvane {

namespace {

constexpr std::string_view kJobNumber = "job-number";
constexpr std::string_view kXmlTableName = "xml-table-name";
constexpr std::string_view kLimit = "limit";
constexpr std::string_view kOrderBy = "order_by";
constexpr std::string_view kSelectFields = "select-fields";
constexpr std::string_view kWhereCondition = "where-condition";
constexpr std::string_view kForcedProcessing = "forced_processing";

}  // namespace

JobRecord::JobRecord(Value job) : job_(std::move(job)) {}

bool JobRecord::is_loaded() const {
  return job_.is_block();
}

Value JobRecord::field(std::string_view key) const {
  return is_loaded() ? lookup(job_, key) : Value();
}

std::optional<std::string> JobRecord::text_of(std::string_view key) const {
  const Value v = field(key);
  // This test must come before form, so that a missing key gives no text at all rather than the
  // text of a none. An integer limit of 1000 comes back as "1000".
  if (v.is_none()) return std::nullopt;
  return form(v);
}

bool JobRecord::set(std::string_view key, Value value) {
  if (!is_loaded()) return false;
  // The value is copied here, not moved, because the append below still needs it when assign finds
  // no such key.
  if (assign(job_, Value::word(key), value)) return true;
  job_.as_block().push_back(Value::set_word(key).with_new_line());
  job_.as_block().push_back(std::move(value));
  return true;
}

std::optional<int> JobRecord::job_number() const {
  const Value number = field(kJobNumber);
  if (!number.is_integer()) return std::nullopt;
  return number.as_integer();
}

Value JobRecord::job_number_as_read() const {
  return field(kJobNumber);
}

Value JobRecord::where_condition() const {
  Value blocks = field(kWhereCondition);
  return blocks.is_block() ? blocks : Value();
}

std::optional<Value> JobRecord::active_sub_configuration() const {
  const Value blocks = where_condition();
  const auto number = job_number();
  if (blocks.is_none() || !number) return std::nullopt;
  const auto& values = blocks.as_block().values();
  // job-number counts from 1: with three blocks, 1 to 3 select indexes 0 to 2, while 0 and 4 give
  // nothing. The lower bound is tested first, so the cast never sees a negative number.
  if (*number < 1 || static_cast<std::size_t>(*number) > values.size()) return std::nullopt;
  const Value& block = values[static_cast<std::size_t>(*number - 1)];
  if (!block.is_block()) return std::nullopt;
  return block;
}

std::vector<Value> JobRecord::select_fields() const {
  const Value fields = field(kSelectFields);
  return fields.is_block() ? fields.as_block().values() : std::vector<Value>{};
}

std::optional<std::string> JobRecord::xml_table_name() const {
  return text_of(kXmlTableName);
}

std::optional<std::string> JobRecord::limit() const {
  return text_of(kLimit);
}

std::optional<std::string> JobRecord::order_by() const {
  return text_of(kOrderBy);
}

bool JobRecord::set_job_number(int number) {
  return set(kJobNumber, Value::integer(number));
}

bool JobRecord::set_where_condition(Value blocks) {
  return set(kWhereCondition, std::move(blocks));
}

bool JobRecord::set_xml_table_name(const std::string& table) {
  return set(kXmlTableName, Value::string(table));
}

bool JobRecord::set_limit(int limit) {
  return set(kLimit, Value::integer(limit));
}

bool JobRecord::set_order_by(const std::string& order_by) {
  return set(kOrderBy, Value::string(order_by));
}

bool JobRecord::set_path_column(const std::string& column) {
  if (!is_loaded()) return false;
  Value select = field(kSelectFields);
  if (!select.is_block()) {
    select = Value::block({Value::word("id"), Value::word("xml_path")});
    set(kSelectFields, select);
  }
  // Nothing is stored back after these edits: they reach the job only because select shares its
  // block with it. For a column p, an empty block becomes id p, and id a b becomes id p b.
  auto& columns = select.as_block().values();
  if (columns.empty()) columns.push_back(Value::word("id"));
  if (columns.size() < 2) {
    columns.push_back(Value::word(column));
  } else {
    columns[1] = Value::word(column).with_new_line(columns[1].new_line());
  }
  return true;
}

bool forces_processing(const Value& sub_configuration) {
  const Value v = lookup(sub_configuration, kForcedProcessing);
  if (v.is_none()) return false;
  if (v.is_logic()) return v.as_logic();
  if (v.is_word()) {
    if (equal_ignoring_case(v.spelling(), "false")) return false;
    if (equal_ignoring_case(v.spelling(), "none")) return false;
  }
  // The quoted string "false" and the integer 0 both end here and count as true, since only bare
  // words are compared above.
  return true;
}

}  // namespace lorvane
