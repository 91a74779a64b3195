#include "parser/ignore_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "parser/parser_runtime.h"
#include "parser/utf8_text.h"
#include "store/notation.h"
#include "store/project_paths.h"

namespace lorvane {

namespace {

std::string folded_key(const std::vector<std::string>& names) {
  std::string key;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) key += ' ';
    key += fold_case(names[i]);
  }
  return key;
}

std::vector<std::string> names_of(const Value& entry) {
  std::vector<std::string> names;
  for (const auto& v : entry.as_block().values) names.push_back(form(v));
  return names;
}

}  // namespace

std::string bracketed_chain(const std::vector<std::string>& stack) {
  std::vector<Value> names;
  names.reserve(stack.size());
  for (const auto& n : stack) names.push_back(Value::string(n));
  return write(Value::block(std::move(names)));
}

std::string chain_text_of_bracketed(std::string_view bracketed) {
  std::string text(bracketed);
  if (const auto p = text.find('['); p != std::string::npos) text.erase(p, 1);
  if (const auto p = text.find(']'); p != std::string::npos) text.erase(p, 1);
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

std::optional<std::vector<std::vector<std::string>>> read_ignore_entries(std::string_view text,
                                                                         std::string* problem) {
  const ReadResult r = read_as_block(text);
  if (!r.ok()) {
    if (problem) *problem = r.error->text();
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> entries;
  const auto& values = r.value.as_block().values;
  const bool one_entry =
      values.size() > 0 &&
      std::none_of(values.begin(), values.end(), [](const Value& v) { return v.is_block(); });
  if (one_entry) {
    entries.push_back(names_of(r.value));
    return entries;
  }
  for (const auto& v : values) {
    if (v.is_block()) entries.push_back(names_of(v));
  }
  return entries;
}

bool IgnoreFileCache::contains(Session& session, const std::filesystem::path& file,
                               const std::vector<std::string>& stack) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const auto mtime = std::filesystem::last_write_time(file, ec);
  if (!loaded_ || path_ != file || size != size_ || mtime != mtime_) {
    entries_.clear();
    path_ = file;
    size_ = size;
    mtime_ = mtime;
    loaded_ = true;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string problem;
    if (const auto entries = read_ignore_entries(text, &problem)) {
      for (const auto& e : *entries) entries_.insert(folded_key(e));
    } else {
      session.console.line("[ERROR] Ignore file can not be read:", file.string() + ": " + problem);
    }
  }
  return entries_.count(folded_key(stack)) > 0;
}

std::filesystem::path ignore_file_path(const Session& session, const Value& section) {
  const ProjectPaths paths =
      project_paths(session.folders, session.project_state.project_name.value_or(""));
  return paths.ignore_file(section.is_none() ? "none" : form(section));
}

bool tree_is_in_ignore_list(Session& session, const std::vector<std::string>& stack,
                            const Value& value) {
  auto& state = session.parser_state;
  const auto file = ignore_file_path(session, state.section_name);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    session.console.line("[ERROR] Path do not exits:", file.string());
    return false;
  }
  if (parser_runtime(session).ignore_cache.contains(session, file, stack)) return true;
  if (state.skip_unknown_tags) return true;
  const std::string entry = bracketed_chain(stack);
  if (std::find(state.unknown_tag_list.begin(), state.unknown_tag_list.end(), entry) ==
      state.unknown_tag_list.end()) {
    state.unknown_tag_list.push_back(entry);
    if (session.ui) {
      const std::string text = value.is_string() ? value.as_string() : form(value);
      session.ui->add_unknown_chain_line(entry + ": " + std::string(utf8_substr(text, 0, 45)));
    }
  }
  return false;
}

}  // namespace lorvane
