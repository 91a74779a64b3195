/*
 * Keeps a project's templates and two rule maps loaded between documents and reads a file again
 * only when its stamp, its path or the map in the Session no longer matches what was kept. Each
 * load first tests this, and on a mismatch drops the stamp, reloads and records the new state.
 * Detection fills its copy of the templates, so an untouched deep copy is kept to renew it from.
 */
#include "detect/detection_files.h"

#include <sys/stat.h>

#include <filesystem>

#include "project/project_loaders.h"
#include "project/project_paths.h"

namespace lorvane {

namespace {

// The stamp of a file, or nothing when it cannot be read.
std::optional<std::string> stamp_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  // Device, inode, size and modification time together also reveal a file replaced by another of
  // the same size.
  return std::to_string(st.st_dev) + "/" + std::to_string(st.st_ino) + "/" +
         std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

std::optional<ProjectPaths> paths_of(const Session& session) {
  if (!session.project_state.project_name) return std::nullopt;
  return project_paths(session.folders, *session.project_state.project_name);
}

// Tests identity, not content: two equal maps at different addresses differ, so a map replaced in
// the Session counts as changed.
bool same_map(const Value& a, const Value& b) {
  return a.is_map() && b.is_map() && &a.as_map() == &b.as_map();
}

}  // namespace

void DetectionFiles::load(Session& session) {
  load_templates(session);
  load_rules(session, matching_, RuleFile::TagsMatching);
  load_rules(session, casting_, RuleFile::TagCasting);
}

bool DetectionFiles::templates_current(const Session& session) {
  // Once loaded, a kept run skips the file check, but a replaced map still forces a reload.
  if (kept_for_run_ && templates_.stamp)
    return same_map(session.project_state.data_templates, templates_in_use_);
  const auto paths = paths_of(session);
  if (!paths || !templates_.stamp) return false;
  const std::filesystem::path file = paths->data_templates();
  return file.string() == templates_.path &&
         same_map(session.project_state.data_templates, templates_in_use_) &&
         session.project_state.data_templates_path == file && stamp_of(file) == templates_.stamp;
}

void DetectionFiles::load_templates(Session& session) {
  ProjectState& state = session.project_state;
  Value& copy = state.data_templates_morphology;
  const auto unfilled = [&] { return copy.is_map() ? copy : Value(); };
  if (templates_current(session)) {
    // The copy handed out last time is still the unfilled one, so no new deep copy is needed.
    if (unfilled_copy_.is_map() && copy.is_map() && &copy.as_map() == &unfilled_copy_.as_map())
      return;
    // The detection copy is filled by detection: each that fills it gets its own from the kept
    // map. The templates themselves stay those in use, which nothing fills.
    copy = deep_copy(templates_.value);
    unfilled_copy_ = unfilled();
    return;
  }
  // Cleared first, so that a failed load leaves nothing that counts as current and the next call
  // reads again.
  templates_.stamp.reset();
  unfilled_copy_ = Value();
  const auto paths = paths_of(session);
  // Taken before reading: if the file changes meanwhile, the older stamp mismatches next time and
  // the file is reloaded.
  const auto stamp = paths ? stamp_of(paths->data_templates()) : std::nullopt;
  if (load_data_templates(session)) return;  // it printed why
  templates_.path = paths->data_templates().string();
  templates_.stamp = stamp;
  // Copied now, before detection can fill the Session's copy.
  templates_.value = deep_copy(copy);
  templates_in_use_ = state.data_templates;
  unfilled_copy_ = unfilled();
}

void DetectionFiles::load_rules(Session& session, Kept& kept, RuleFile file) {
  Value& in_use = rule_map(session.project_state, file);
  // The rule maps are kept without a deep copy; the same map must still be in the Session.
  if (kept_for_run_ && kept.stamp && same_map(in_use, kept.value)) return;
  const auto paths = paths_of(session);
  if (paths && kept.stamp) {
    const std::filesystem::path path = paths->rule_file(file);
    if (path.string() == kept.path && same_map(in_use, kept.value) && stamp_of(path) == kept.stamp)
      return;
  }
  kept.stamp.reset();
  const auto stamp = paths ? stamp_of(paths->rule_file(file)) : std::nullopt;
  if (load_rule_file(session, file)) return;  // it printed why
  kept.path = paths->rule_file(file).string();
  kept.stamp = stamp;
  kept.value = in_use;
}

}  // namespace lorvane
