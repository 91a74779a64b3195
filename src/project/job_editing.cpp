#include "project/job_editing.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>

#include "project/project_loaders.h"
#include "project/project_paths.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

bool is_key_value_job(const Value& job) {
  return job.is_block();
}

// where-condition of the job, or none.
Value where_condition(const Session& session) {
  const Value& job = session.project_state.job_content;
  if (!is_key_value_job(job)) return Value();
  Value blocks = lookup(job, "where-condition");
  return blocks.is_block() ? blocks : Value();
}

std::size_t block_count(const Value& blocks) {
  return blocks.is_block() ? blocks.as_block().size() : 0;
}

std::optional<int> job_number(const Session& session) {
  const Value& job = session.project_state.job_content;
  if (!is_key_value_job(job)) return std::nullopt;
  Value number = lookup(job, "job-number");
  if (!number.is_integer()) return std::nullopt;
  return number.as_integer();
}

// Sets a key of the job, appending the key on a line of its own when the job lacks it.
void set_job_key(Value& job, std::string_view key, Value value) {
  if (assign(job, Value::word(key), value)) return;
  job.as_block().push_back(Value::set_word(key).with_new_line());
  job.as_block().push_back(std::move(value));
}

// The pieces between blanks (runs of blanks make no empty pieces).
std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::optional<int> whole_number(const std::string& text) {
  int n = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return n;
}

std::string kind_of_text(const ReadResult& read) {
  return read.ok() ? std::string(kind_name(read.value.kind())) : std::string("unreadable");
}

// A single value of the store rule, or nothing after its message.
std::optional<Value> single_value(Console& console, const std::string& text) {
  if (equal_ignoring_case(text, "NOT NULL")) return Value::string("NOT NULL");
  ReadResult read = lorvane::read(text);
  if (read.ok()) {
    const Value& v = read.value;
    if (v.is_integer()) return v;
    if (v.is(Kind::Date)) return Value::block({Value::string(text)});
    if (v.is_word()) {
      if (equal_ignoring_case(text, "true")) return Value::word("true");
      if (equal_ignoring_case(text, "false")) return Value::word("false");
      return Value::string(text);
    }
  }
  console.line("2Unknown type current-value-type: " + kind_of_text(read) +
               " vname-single: " + text);
  return std::nullopt;
}

// A list of the store rule, classified by its first piece, or nothing after its message.
std::optional<Value> list_value(Console& console, const std::string& column,
                                const std::vector<std::string>& parts) {
  ReadResult first = read(parts.front());
  std::vector<Value> items;
  if (first.ok() && first.value.is_integer()) {
    for (const auto& part : parts) {
      auto n = whole_number(part);
      if (!n) {
        console.line("[WARNING] Not every value is a whole number, the column is dropped:", column);
        return std::nullopt;
      }
      items.push_back(Value::integer(*n));
    }
    return Value::block(std::move(items));
  }
  if (first.ok() && (first.value.is(Kind::Date) || first.value.is_word())) {
    for (const auto& part : parts) items.push_back(Value::string(part));
    return Value::block(std::move(items));
  }
  console.line("unsupported type:", kind_of_text(first));
  return std::nullopt;
}

// A sub-configuration's value as its panel shows it.
std::string panel_text(const Value& v) {
  if (v.is_block() && !v.as_block().empty()) {
    const auto& items = v.as_block().values;
    if (std::all_of(items.begin(), items.end(), [](const Value& d) { return d.is(Kind::Date); })) {
      std::string out;
      for (const Value& d : items) {
        const Date& date = d.as_date();
        if (!out.empty()) out += ' ';
        out += fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
      }
      return out;
    }
  }
  return form(v);
}

bool refuse_without_project(Session& session) {
  if (session.project_state.project_name) return false;
  session.console.line("[ERROR] Project not open");
  return true;
}

void no_block_message(Session& session, int number, std::size_t count) {
  session.console.line("[ERROR] The job has no sub-configuration number " + std::to_string(number) +
                       " (it has " + std::to_string(count) + ")");
}

}  // namespace

bool change_active_job_config(Session& session, int number) {
  Value blocks = where_condition(session);
  const std::size_t count = block_count(blocks);
  if (number < 1 || static_cast<std::size_t>(number) > count) {
    no_block_message(session, number, count);
    return false;
  }
  set_job_key(session.project_state.job_content, "job-number", Value::integer(number));
  session.parser_state.selected_where_condition_content =
      blocks.as_block().values[static_cast<std::size_t>(number - 1)];
  session.console.line("Job number:", std::to_string(number));
  return true;
}

JobSubconfigList get_list_of_job_subconfigs(const Session& session) {
  JobSubconfigList list;
  const std::size_t count = block_count(where_condition(session));
  for (std::size_t i = 1; i <= count; ++i) list.items.push_back(std::to_string(i));
  auto number = job_number(session);
  if (number && *number >= 1 && static_cast<std::size_t>(*number) <= count)
    list.selected = *number - 1;
  return list;
}

bool add_section_to_where_condition_item(Session& session) {
  Value& job = session.project_state.job_content;
  if (!is_key_value_job(job)) return false;
  Value blocks = where_condition(session);
  if (blocks.is_none()) {
    blocks = Value::empty_block();
    set_job_key(job, "where-condition", blocks);
  }
  blocks.as_block().push_back(Value::empty_block().with_new_line());
  return true;
}

bool delete_section_from_where_condition_by_number(Session& session,
                                                   const std::optional<JobPanelExtra>& panel) {
  if (!panel) {
    session.console.line("Panel should have attached extra");
    return false;
  }
  if (!panel->panel_number) {
    session.console.line("Panel should have extra/panel-number");
    return false;
  }
  const int number = *panel->panel_number;
  session.console.line("Number of panel for remove:", std::to_string(number));
  Value blocks = where_condition(session);
  const std::size_t count = block_count(blocks);
  if (count <= 1) return false;
  if (number < 1 || static_cast<std::size_t>(number) > count) {
    no_block_message(session, number, count);
    return false;
  }
  auto& values = blocks.as_block().values;
  values.erase(values.begin() + (number - 1));
  change_active_job_config(session, 1);
  return true;
}

Value read_job_panel(Console& console, const std::vector<std::string>& texts) {
  Value map = Value::empty_map();
  for (std::size_t i = 0; i < texts.size(); i += 2) {
    const std::string& column = texts[i];
    if (column.empty() || column.find(' ') != std::string::npos) continue;
    if (!is_valid_name(column)) {
      console.line("[WARNING] Not a column name, the pair is dropped:", column);
      continue;
    }
    const std::string text(strip_blanks(i + 1 < texts.size() ? texts[i + 1] : std::string()));
    std::optional<Value> value;
    if (!equal_ignoring_case(text, "NOT NULL") && text.find(' ') != std::string::npos) {
      value = list_value(console, column, pieces(text));
    } else {
      value = single_value(console, text);
    }
    if (value) map.as_map().put(column, std::move(*value));
  }
  return pairs_from_map(map);
}

bool save_panel_data(Session& session, const std::optional<JobPanelExtra>& panel,
                     const std::vector<std::string>& texts) {
  if (!panel) {
    session.console.line("Panel should have attached extra");
    return false;
  }
  if (!panel->panel_number) {
    session.console.line("Panel should have extra/panel-number");
    return false;
  }
  const int number = *panel->panel_number;
  Value blocks = where_condition(session);
  const std::size_t count = block_count(blocks);
  if (number < 1 || static_cast<std::size_t>(number) > count) {
    no_block_message(session, number, count);
    return false;
  }
  Value block = read_job_panel(session.console, texts);
  auto& values = blocks.as_block().values;
  values[static_cast<std::size_t>(number - 1)] = block;
  for (Value& v : values)
    if (v.is_block()) v.set_new_line(true);
  if (job_number(session) == number) session.parser_state.selected_where_condition_content = block;
  return true;
}

std::vector<JobPanelView> job_panel_views(const Session& session) {
  std::vector<JobPanelView> views;
  Value blocks = where_condition(session);
  if (!blocks.is_block()) return views;
  const auto active = job_number(session);
  int number = 0;
  for (const Value& block : blocks.as_block().values) {
    JobPanelView view;
    view.number = ++number;
    view.active = active == number;
    for_each_member(block, [&](const Value& key, const Value& value) {
      view.pairs.emplace_back(key.has_symbol() ? key.spelling() : form(key), panel_text(value));
    });
    views.push_back(std::move(view));
  }
  return views;
}

JobFields job_fields_from_job(const Session& session) {
  JobFields fields;
  const Value& job = session.project_state.job_content;
  if (!is_key_value_job(job)) return fields;
  fields.job_number = job_number(session);
  const auto text_of = [&](std::string_view key) {
    Value v = lookup(job, key);
    return v.is_none() ? std::string() : form(v);
  };
  fields.table = text_of("xml-table-name");
  fields.limit = text_of("limit");
  Value select = lookup(job, "select-fields");
  if (select.is_block() && select.as_block().size() >= 2)
    fields.path_column = form(select.as_block().values[1]);
  auto order = pieces(text_of("order_by"));
  if (!order.empty()) {
    fields.order_column = order[0];
    std::erase(fields.order_column, '"');
  }
  if (order.size() >= 2) fields.order_direction = order[1];
  return fields;
}

bool save_full_job_to_file(Session& session, const JobFields& fields) {
  if (refuse_without_project(session)) return false;
  Value& job = session.project_state.job_content;
  if (!is_key_value_job(job)) {
    session.console.line("[ERROR] No job is loaded; job.txt was not written");
    return false;
  }
  const std::string table(strip_blanks(fields.table));
  const std::string limit_text(strip_blanks(fields.limit));
  const std::string path_column(strip_blanks(fields.path_column));
  const std::string order_column(strip_blanks(fields.order_column));
  const std::string direction(strip_blanks(fields.order_direction));
  const auto limit = whole_number(limit_text);
  std::string problem;
  if (table.empty()) {
    problem = "the source table name is empty";
  } else if (!limit || *limit < 1) {
    problem = "limit must be a whole number above 0, not \"" + limit_text + "\"";
  } else if (!is_valid_name(path_column)) {
    problem = "the XML path column must be one column name, not \"" + path_column + "\"";
  } else if (order_column.empty() || order_column.find_first_of(" \"") != std::string::npos) {
    problem = "the sort column must be one column name, not \"" + order_column + "\"";
  }
  if (!problem.empty()) {
    session.console.line("[ERROR] Job not saved: " + problem);
    return false;
  }

  if (fields.job_number) set_job_key(job, "job-number", Value::integer(*fields.job_number));
  set_job_key(job, "xml-table-name", Value::string(table));
  set_job_key(job, "limit", Value::integer(*limit));
  Value select = lookup(job, "select-fields");
  if (!select.is_block()) {
    select = Value::block({Value::word("id"), Value::word("xml_path")});
    set_job_key(job, "select-fields", select);
  }
  auto& columns = select.as_block().values;
  if (columns.empty()) columns.push_back(Value::word("id"));
  if (columns.size() < 2) {
    columns.push_back(Value::word(path_column));
  } else {
    columns[1] = Value::word(path_column).with_new_line(columns[1].new_line());
  }
  set_job_key(job, "order_by", Value::string(order_column + " " + direction));

  const auto file = project_paths(session.folders, *session.project_state.project_name).job();
  if (auto error = save(file, job)) {
    session.console.line("[ERROR] " + error->message());
    return false;
  }
  session.console.line("new job-content saved");
  return true;
}

bool discard_job_changes(Session& session) {
  if (refuse_without_project(session)) return false;
  if (load_project_job(session)) return false;
  Value blocks = where_condition(session);
  auto number = job_number(session);
  session.parser_state.selected_where_condition_content =
      number && *number >= 1 && static_cast<std::size_t>(*number) <= block_count(blocks)
          ? blocks.as_block().values[static_cast<std::size_t>(*number - 1)]
          : Value();
  return true;
}

}  // namespace lorvane
