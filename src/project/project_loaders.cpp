/*
 * Reads the open project's files into project_state, replacing a field only after its read
 * succeeded. The data templates and rule files go through load_map, which remembers the last
 * problem reported for a file so that repeated loads do not print it again. The job goes through
 * read_project_block, which prints its problem on each call. read_map_file prints nothing, which
 * leaves the wording and the printing to its callers.
 */
#include "project/project_loaders.h"

#include "store/notation.h"

namespace lorvane {

namespace {

// A folder with the file's name, or a path that cannot be examined, counts as missing.
bool file_exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

std::optional<ProjectPaths> open_project_paths(const Session& session) {
  if (!session.project_state.project_name) return std::nullopt;
  return project_paths(session.folders, *session.project_state.project_name);
}

// The file's size and modification time, as text, to tell an edited file from the same one.
std::string file_state(const std::filesystem::path& file) {
  // On failure both calls return fixed values (the largest size, the earliest time) instead of
  // throwing, so a missing file has the same state each time and is reported once.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const auto time = std::filesystem::last_write_time(file, ec);
  return std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
}

// Prints a file's problem unless the file, unchanged, reported the same one last time.
void report_file_problem(Session& session, const std::filesystem::path& file,
                         const std::string& problem) {
  // A file without an entry starts with an empty text, which never equals the reported one, so its
  // first problem is printed. If a broken file is loaded twice, the second load is silent; if it
  // is edited in between and has the same problem, its size or time differs and the message comes
  // again.
  std::string& last = session.project_state.reported_file_problems[file.string()];
  const std::string reported = file_state(file) + "\n" + problem;
  if (last == reported) return;
  last = reported;
  session.console.line(problem);
}

// Reads a file that must exist; prints the loader's message when it is missing or broken.
MapFileResult load_map(Session& session, const std::filesystem::path& file) {
  if (!file_exists(file)) {
    const ErrorValue missing =
        make_error(ErrorId::FileNotFound, "[ERROR] File do not exists: " + file.string());
    report_file_problem(session, file, missing.message());
    // The error is returned even when its message was held back as already reported.
    return missing;
  }
  MapFileResult result = read_map_file(file);
  if (!result.ok()) {
    report_file_problem(session, file, result.error().message());
    return result;
  }
  // A good read forgets the old problem. Without this, a file that went missing, came back and
  // went missing again would give the same text as the first time and stay unreported.
  session.project_state.reported_file_problems.erase(file.string());
  return result;
}

ErrorValue no_open_project() {
  return make_error(ErrorId::ProjectNotOpen);
}

}  // namespace

MapFileResult read_map_file(const std::filesystem::path& file) {
  ReadResult read = read_file(file);
  if (!read.ok()) return make_error("[ERROR] " + read.error->text());
  if (!read.value.is_block() && !read.value.is_map())
    return make_error("[ERROR] " + file.string() + ": expected key/value pairs, found " +
                      std::string(kind_name(read.value.kind())));
  // Pairs that do not form a map make map_from_pairs throw; the exception becomes a returned error
  // that names the file, like the other failures here.
  try {
    return map_from_pairs(read.value);
  } catch (const Error& e) {
    return make_error("[ERROR] " + file.string() + ": " + e.value().message());
  }
}

Result<Value> read_project_block(Session& session, const std::filesystem::path& file,
                                 std::string_view missing) {
  // The file is checked before the read so that the caller's own wording and the FileNotFound id
  // can be used. The blank between wording and path is added here, so `missing` should not end
  // with one.
  if (!file_exists(file)) {
    ErrorValue not_there =
        make_error(ErrorId::FileNotFound, std::string(missing) + " " + file.string());
    session.console.line(not_there.message());
    return not_there;
  }
  ReadResult read = read_file_as_block(file);
  if (!read.ok()) {
    ErrorValue broken = make_error("[ERROR] " + read.error->text());
    session.console.line(broken.message());
    return broken;
  }
  return read.value;
}

MaybeError load_project_job(Session& session) {
  auto paths = open_project_paths(session);
  if (!paths) return no_open_project();
  Result<Value> job = read_project_block(session, paths->job(), "[ERROR] File do not exists:");
  if (!job.ok()) return job.error();
  session.project_state.job_content = job.value();
  return std::nullopt;
}

MaybeError load_data_templates(Session& session) {
  auto paths = open_project_paths(session);
  if (!paths) return no_open_project();
  auto file = paths->data_templates();
  MapFileResult templates = load_map(session, file);
  if (!templates.ok()) return templates.error();
  // Template detection fills its own copy, so it gets a map of its own from a second read.
  MapFileResult morphology = read_map_file(file);
  // The second read can fail although the first succeeded, for example when the file changes in
  // between, so it is checked and reported too.
  if (!morphology.ok()) {
    report_file_problem(session, file, morphology.error().message());
    return morphology.error();
  }
  // The three fields are set together, after both reads succeeded, so a failure leaves the two
  // maps and the path as they were.
  session.project_state.data_templates = templates.value();
  session.project_state.data_templates_morphology = morphology.value();
  session.project_state.data_templates_path = file;
  return std::nullopt;
}

// Returns a reference into state, so assigning to the result replaces the field itself, as
// load_rule_file does.
Value& rule_map(ProjectState& state, RuleFile file) {
  switch (file) {
    case RuleFile::TagsMatching:
      return state.tags_matching_rules;
    case RuleFile::TagCasting:
      return state.tag_casting_rules;
    case RuleFile::ComplexExtract:
      return state.complex_extract_rules;
    case RuleFile::DbConstraints:
      return state.db_constraints_rules;
    case RuleFile::Grow:
      return state.grow_rules;
    case RuleFile::Injection:
      return state.injection_rules;
  }
  // Reached only by a value outside the six enumerators; a reference has to refer to something, so
  // the matching rules stand in.
  return state.tags_matching_rules;
}

MaybeError load_rule_file(Session& session, RuleFile file) {
  auto paths = open_project_paths(session);
  if (!paths) return no_open_project();
  MapFileResult rules = load_map(session, paths->rule_file(file));
  if (!rules.ok()) return rules.error();
  // Set only after a good read, so a broken rule file leaves the rules loaded earlier in use.
  rule_map(session.project_state, file) = rules.value();
  return std::nullopt;
}

}  // namespace lorvane
