#include "project/project_rules.h"

#include <vector>

#include "project/project_loaders.h"
#include "store/notation.h"

namespace lorvane {

namespace {

std::optional<std::string> open_project_name(const Session& session) {
  return session.project_state.project_name;
}

void mark_keys(Value& block) {
  if (block.is_block()) mark_new_lines(block.as_block(), 2);
}

// The new value of a filled section.
Value section_value(RuleFile file, const Value& content) {
  if (file == RuleFile::TagsMatching) return Value::empty_map();
  Value filled = content.is_block() ? copy(content) : Value::empty_block();
  if (file != RuleFile::ComplexExtract) mark_keys(filled);
  if (file == RuleFile::Injection && !filled.as_block().empty()) {
    Value recipients = lookup(filled, "injection-tag-and-recipients");
    if (recipients.is_block()) {
      // The block is shared with the caller's content: mark a copy and put it in its place.
      Value marked = copy(recipients);
      mark_keys(marked);
      assign(filled, Value::word("injection-tag-and-recipients"), marked);
    }
  }
  return filled;
}

// The message of a rule file that cannot be read.
std::string read_problem(const std::filesystem::path& path, const MapFileResult& read) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? read.error().message()
                                           : "[ERROR] File do not exists: " + path.string();
}

MaybeError save_rules(Session& session, const std::filesystem::path& path, const Value& map) {
  Value pairs = pairs_from_map(map);
  mark_keys(pairs);  // one section per line
  if (auto error = save(path, pairs)) {
    session.console.line("[ERROR] " + error->message());
    return error;
  }
  return std::nullopt;
}

void print_rule_added(Session& session, RuleFile file, const Value& section) {
  if (file != RuleFile::Grow)
    session.console.line("Rule added: " + std::string(rule_file_name(file)) +
                         " section-name: " + form(section));
}

// One section of one rule file added, filled or removed; `written` tells whether the file was
// written.
struct SectionWrite {
  MaybeError error;
  bool written = false;
};

SectionWrite write_section(Session& session, RuleFile file, const std::string& project_name,
                           const Value& section, const Value& content, RuleSectionFlags flags) {
  const auto path = project_paths(session.folders, project_name).rule_file(file);
  MapFileResult read = read_map_file(path);
  if (!read.ok()) {
    const std::string message = read_problem(path, read);
    session.console.line(message);
    return {make_error(message)};
  }
  Map& rules = read.value().as_map();
  if (!rules.contains(section)) {
    rules.put(section, file == RuleFile::TagsMatching ? Value::empty_map() : Value::empty_block());
  } else if (flags.prevent_overwrite) {
    return {};
  }
  if (flags.remove_section) {
    rules.remove(section);
  } else {
    rules.put(section, section_value(file, content));
  }
  if (auto error = save_rules(session, path, read.value())) return {error};
  print_rule_added(session, file, section);
  return {std::nullopt, true};
}

}  // namespace

MaybeError rules_generator(Session& session, RuleFile file, const std::string& project_name,
                           const Value& section, const Value& content, RuleSectionFlags flags) {
  return write_section(session, file, project_name, section, content, flags).error;
}

bool add_section_to_all_rules(Session& session, const Value& new_section_name) {
  auto name = open_project_name(session);
  if (!name) return false;
  const RuleSectionFlags keep{true, false};
  const Value empty = Value::empty_block();
  Value injection =
      Value::block({Value::set_word("enumerate-nodes"), Value::empty_block(),
                    Value::set_word("inject-tag-to-every-children"), Value::empty_block(),
                    Value::set_word("injection-tag-and-recipients"), Value::empty_block()});
  // The matching rules take no content; a missing file is reported by its generator.
  bool written = false;
  for (const RuleFile file : {RuleFile::ComplexExtract, RuleFile::Grow, RuleFile::DbConstraints,
                              RuleFile::Injection, RuleFile::TagCasting, RuleFile::TagsMatching}) {
    const Value content = file == RuleFile::Injection      ? injection
                          : file == RuleFile::TagsMatching ? Value()
                                                           : empty;
    written =
        write_section(session, file, *name, new_section_name, content, keep).written || written;
  }
  // Each loader prints its own failure and keeps the field it had.
  discard(load_tag_casting_rules(session));
  discard(load_complex_extract_rules(session));
  discard(load_db_constraints_rules(session));
  discard(load_grow_rules(session));
  discard(load_injection_rules_rules(session));
  return written;
}

bool add_section_to_all_rules_that_exists_in_data_templates(Session& session) {
  auto name = open_project_name(session);
  if (!name) return false;
  const ProjectPaths paths = project_paths(session.folders, *name);
  MapFileResult templates = read_map_file(paths.data_templates());
  if (!templates.ok()) {
    session.console.line("[ERROR] data-templates have wrong structure");
    return false;
  }
  const std::vector<Value> sections = templates.value().as_map().keys();
  if (sections.empty()) return false;
  // Each rule file is read once, gets every section it lacks, and is written once when it got
  // one; the messages come in the order of the sections, each with its files in a fixed order.
  // A rule file that cannot be read is left as it is, and reported by its loader, which runs
  // right after (not here as well); the other files still get their sections.
  struct RulesOfFile {
    RuleFile file;
    std::filesystem::path path;
    MapFileResult read;
    bool changed = false;
  };
  std::vector<RulesOfFile> files;
  for (const RuleFile file : {RuleFile::ComplexExtract, RuleFile::Grow, RuleFile::DbConstraints,
                              RuleFile::Injection, RuleFile::TagCasting, RuleFile::TagsMatching}) {
    const auto path = paths.rule_file(file);
    files.push_back({file, path, read_map_file(path)});
  }
  const Value empty = Value::empty_block();
  bool added = false;
  for (const Value& section : sections) {
    for (RulesOfFile& rules : files) {
      if (!rules.read.ok()) continue;
      Map& map = rules.read.value().as_map();
      if (map.contains(section)) continue;
      map.put(section, section_value(rules.file, empty));
      rules.changed = true;
      added = true;
      print_rule_added(session, rules.file, section);
    }
  }
  for (const RulesOfFile& rules : files) {
    if (rules.changed) discard(save_rules(session, rules.path, rules.read.value()));  // printed
  }
  return added;
}

bool remove_section_from_all_rules(Session& session, const Value& section_name) {
  auto name = open_project_name(session);
  if (!name) return false;
  const RuleSectionFlags remove{false, true};
  const Value empty = Value::empty_block();
  bool written = false;
  for (const RuleFile file : {RuleFile::ComplexExtract, RuleFile::DbConstraints, RuleFile::Grow,
                              RuleFile::Injection, RuleFile::TagCasting, RuleFile::TagsMatching}) {
    written = write_section(session, file, *name, section_name,
                            file == RuleFile::TagsMatching ? Value() : empty, remove)
                  .written ||
              written;
  }
  return written;
}

}  // namespace lorvane
