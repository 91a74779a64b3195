/*
 * Carries out the main window's edits on the job held in the session and reports what the window
 * should select next. Each operation builds a JobRecord over the session's job content, takes its
 * where-condition block and addresses sub-configurations by 1-based position, checked before the
 * block is touched. Text from a panel is sorted into integers, words, dates or lists before it
 * replaces a block. Writing to disk is a separate step that checks its fields before it sets them;
 * discarding reads the file again.
 */
#include "project/job_editing.h"

#include <fmt/core.h>

#include <algorithm>

#include "project/project_loaders.h"
#include "project/project_paths.h"
#include "store/job_record.h"
#include "store/notation.h"
#include "store/utf8_text.h"

namespace lorvane {

namespace {

JobRecord job_of(const Session& session) {
  return JobRecord(session.project_state.job_content);
}

// Anything but a block counts as 0, so has_block then refuses each number and block_at is not
// reached with a value that is not a block.
std::size_t block_count(const Value& blocks) {
  return blocks.is_block() ? blocks.as_block().size() : 0;
}

std::string kind_of_text(const ReadResult& read) {
  return read.ok() ? std::string(kind_name(read.value.kind())) : std::string("unreadable");
}

// A single value of the store rule, or nothing after its message.
std::optional<Value> single_value(Console& console, const std::string& text) {
  // Compared before the text is read as a value: this is the one text with a blank that
  // read_job_panel sends here instead of to list_value.
  if (equal_ignoring_case(text, "NOT NULL")) return Value::string("NOT NULL");
  ReadResult read = lorvane::read(text);
  if (read.ok()) {
    const Value& v = read.value;
    if (v.is_integer()) return v;
    // A lone date becomes a list of one, held as the typed text, the same shape list_value gives
    // to several dates.
    if (v.is(Kind::Date)) return Value::block({Value::string(text)});
    // Only true and false stay words; another word is stored as a string with its typed spelling.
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
  // The first piece decides for the whole list. "10 20 x" is dropped because x is no whole number,
  // while "x 10 20" becomes three strings. The caller must pass at least one piece.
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
  // The test for an empty block is needed because all_of is true for an empty range, which would
  // show an empty text instead of the block's Form.
  if (v.is_block() && !v.as_block().empty()) {
    const auto& items = v.as_block().values();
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

// True means refused, so callers return at once on true.
bool refuse_without_project(Session& session) {
  if (session.project_state.project_name) return false;
  session.console.line("[ERROR] Project not open");
  return true;
}

// Whether `number` is the position of a block of where-condition; prints why not.
bool has_block(Session& session, const Value& blocks, int number) {
  const std::size_t count = block_count(blocks);
  // The test against 1 comes first: 0 would pass the comparison with the count, and block_at would
  // then index one before the first block.
  if (number >= 1 && static_cast<std::size_t>(number) <= count) return true;
  session.console.line("[ERROR] The job has no sub-configuration number " + std::to_string(number) +
                       " (it has " + std::to_string(count) + ")");
  return false;
}

// The number a job panel carries, or nothing after the message for a panel without it.
std::optional<int> panel_number(Session& session, const std::optional<JobPanelExtra>& panel) {
  if (!panel) {
    session.console.line("Panel should have attached extra");
    return std::nullopt;
  }
  // A panel without a number gets its own message, and the empty optional returned below tells the
  // caller to stop.
  if (!panel->panel_number) session.console.line("Panel should have extra/panel-number");
  return panel->panel_number;
}

// Needs a number that has_block accepted; there is no range check here. Number 1 is index 0.
Value& block_at(Value& blocks, int number) {
  return blocks.as_block().values()[static_cast<std::size_t>(number - 1)];
}

}  // namespace

JobEdit change_active_job_config(Session& session, int number) {
  JobRecord job = job_of(session);
  Value blocks = job.where_condition();
  // Checked before job-number is set, so a refused number leaves the old one active.
  if (!has_block(session, blocks, number)) return {};
  job.set_job_number(number);
  session.console.line("Job number:", std::to_string(number));
  return {true, block_at(blocks, number)};
}

JobSubconfigList get_list_of_job_subconfigs(const Session& session) {
  JobSubconfigList list;
  const JobRecord job = job_of(session);
  const std::size_t count = block_count(job.where_condition());
  for (std::size_t i = 1; i <= count; ++i) list.items.push_back(std::to_string(i));
  auto number = job.job_number();
  // A job-number outside the blocks keeps the default of -1. With three blocks, job-number 2
  // selects entry 1 and job-number 5 selects nothing.
  if (number && *number >= 1 && static_cast<std::size_t>(*number) <= count)
    list.selected = *number - 1;
  return list;
}

bool add_section_to_where_condition_item(Session& session) {
  JobRecord job = job_of(session);
  if (!job.is_loaded()) return false;
  Value blocks = job.where_condition();
  // A job without a where-condition gets an empty one first, attached to the job before the push.
  // No setter follows the push, so the edit counts on `blocks` sharing its storage with the job.
  if (blocks.is_none()) {
    blocks = Value::empty_block();
    job.set_where_condition(blocks);
  }
  blocks.as_block().push_back(Value::empty_block().with_new_line());
  return true;
}

JobEdit delete_section_from_where_condition_by_number(Session& session,
                                                      const std::optional<JobPanelExtra>& panel) {
  const auto number = panel_number(session, panel);
  if (!number) return {};
  session.console.line("Number of panel for remove:", std::to_string(*number));
  Value blocks = job_of(session).where_condition();
  // The last remaining block is kept without a message; a wrong number among several blocks does
  // get one, from has_block.
  if (block_count(blocks) <= 1) return {};
  if (!has_block(session, blocks, *number)) return {};
  auto& values = blocks.as_block().values();
  // Later blocks move down by one: after block 2 of 3 is erased, the former block 3 answers to
  // number 2. Panel numbers taken before the call must be renewed.
  values.erase(values.begin() + (*number - 1));
  // More than one block was there: the first one is there still.
  return {true, change_active_job_config(session, 1).selected};
}

Value read_job_panel(Console& console, const std::vector<std::string>& texts) {
  Value map = Value::empty_map();
  for (std::size_t i = 0; i < texts.size(); i += 2) {
    const std::string& column = texts[i];
    // An empty name or one with a blank drops the pair silently; other invalid names are reported
    // below.
    if (column.empty() || column.find(' ') != std::string::npos) continue;
    if (!is_valid_name(column)) {
      console.line("[WARNING] Not a column name, the pair is dropped:", column);
      continue;
    }
    // With an odd count of texts the last column has no partner and is treated as having an empty
    // value.
    const std::string text(strip_blanks(i + 1 < texts.size() ? texts[i + 1] : std::string()));
    std::optional<Value> value;
    // A blank inside the stripped text is what makes it a list, so "5 " is a single integer and "5
    // 6" a list.
    if (!equal_ignoring_case(text, "NOT NULL") && text.find(' ') != std::string::npos) {
      value = list_value(console, column, blank_separated_pieces(text));
    } else {
      value = single_value(console, text);
    }
    if (value) map.as_map().put(column, std::move(*value));
  }
  return pairs_from_map(map);
}

JobEdit save_panel_data(Session& session, const std::optional<JobPanelExtra>& panel,
                        const std::vector<std::string>& texts) {
  const auto number = panel_number(session, panel);
  if (!number) return {};
  const JobRecord job = job_of(session);
  Value blocks = job.where_condition();
  // Refused before the texts are read, so a panel without a block prints no warnings about its
  // fields.
  if (!has_block(session, blocks, *number)) return {};
  Value block = read_job_panel(session.console, texts);
  block_at(blocks, *number) = block;
  for (Value& v : blocks.as_block().values())
    if (v.is_block()) v.set_new_line(true);
  // Both returns report a change. For a panel that is not active `selected` stays empty, which
  // tells the caller to leave its selection alone.
  if (job.job_number() == number) return {true, block};
  return {true, std::nullopt};
}

std::vector<JobPanelView> job_panel_views(const Session& session) {
  std::vector<JobPanelView> views;
  const JobRecord job = job_of(session);
  const Value blocks = job.where_condition();
  if (!blocks.is_block()) return views;
  const auto active = job.job_number();
  int number = 0;
  for (const Value& block : blocks.as_block().values()) {
    JobPanelView view;
    // Counts each member of where-condition, so the number shown is the position that
    // save_panel_data and the removal expect back.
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
  const JobRecord job = job_of(session);
  if (!job.is_loaded()) return fields;
  fields.job_number = job.job_number();
  fields.table = job.xml_table_name().value_or("");
  fields.limit = job.limit().value_or("");
  const auto select = job.select_fields();
  // With fewer than two select fields the path column stays empty, and save_full_job_to_file would
  // refuse it until it is filled in.
  if (select.size() >= 2) fields.path_column = form(select[1]);
  // An order of "id" desc, with the name quoted, gives the column id and the direction desc;
  // pieces after the second are ignored.
  auto order = blank_separated_pieces(job.order_by().value_or(""));
  if (!order.empty()) {
    fields.order_column = order[0];
    std::erase(fields.order_column, '"');
  }
  if (order.size() >= 2) fields.order_direction = order[1];
  return fields;
}

bool save_full_job_to_file(Session& session, const JobFields& fields) {
  if (refuse_without_project(session)) return false;
  JobRecord job = job_of(session);
  if (!job.is_loaded()) {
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
  // Only the first problem is reported. The chain also guards `*limit` further down, which is read
  // only once the limit is known to hold a number.
  if (table.empty()) {
    problem = "the source table name is empty";
  } else if (!limit || *limit < 1) {
    problem = "limit must be a whole number above 0, not \"" + limit_text + "\"";
  } else if (!is_valid_name(path_column)) {
    problem = "the XML path column must be one column name, not \"" + path_column + "\"";
  } else if (order_column.empty() || order_column.find_first_of(" \"") != std::string::npos) {
    // A blank or a quote is refused because the column and the direction are joined by a blank
    // below, and job_fields_from_job splits that text at blanks and strips quotes.
    problem = "the sort column must be one column name, not \"" + order_column + "\"";
  }
  if (!problem.empty()) {
    session.console.line("[ERROR] Job not saved: " + problem);
    return false;
  }

  // No setter runs until each check has passed, so a refusal leaves the job as it was. Without a
  // selected position the job keeps its number.
  if (fields.job_number) job.set_job_number(*fields.job_number);
  job.set_xml_table_name(table);
  job.set_limit(*limit);
  job.set_path_column(path_column);
  job.set_order_by(order_column + " " + direction);

  const auto file = project_paths(session.folders, *session.project_state.project_name).job();
  // The setters have run by the time the write can fail, so false from here differs from a refusal
  // above.
  if (auto error = save(file, job.content())) {
    session.console.line("[ERROR] " + error->message());
    return false;
  }
  session.console.line("new job-content saved");
  return true;
}

JobEdit discard_job_changes(Session& session) {
  if (refuse_without_project(session)) return {};
  // A returned error means the job was not read, and the caller gets no change and no selection.
  if (load_project_job(session)) return {};
  // A job without an active sub-configuration still yields a `selected`, holding a default Value,
  // so the caller replaces its old selection instead of keeping it.
  return {true, job_of(session).active_sub_configuration().value_or(Value())};
}

}  // namespace lorvane
