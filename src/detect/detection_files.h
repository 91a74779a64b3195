// What template detection reads from the project for every document: the data templates (the
// detection fills a copy of them) and the matching and casting rules. They are read once and
// kept while each file's stamp (device, inode, size, modification time) stays the same; a file
// that changed, or a map that something else replaced since, is read again through the
// project's loaders, which print a broken file's problem once until the file changes. Kept
// for the session's run, the files read at the first document stand for every later one, and
// no file is looked at again (a folder run converts every file from the project as opened).
#pragma once

#include <optional>
#include <string>

#include "core/session.h"
#include "project/project_paths.h"
#include "store/value.h"

namespace lorvane {

class DetectionFiles {
 public:
  explicit DetectionFiles(bool kept_for_run = false) : kept_for_run_(kept_for_run) {}

  // Leaves in session.project_state the data templates, a fresh detection copy of them, the
  // matching rules and the casting rules, as reading the files anew would.
  void load(Session& session);
  // Detection is about to fill the copy load left: the next load makes a new one. Until then a
  // copy that no pass filled (one subsection, no window) serves the next document as it is.
  void copy_filled() { unfilled_copy_ = Value(); }

 private:
  struct Kept {
    std::string path;
    std::optional<std::string> stamp;  // nothing: not kept (a failed load, or never read)
    Value value;                       // the map as loaded (templates: as read, never filled)
  };

  bool templates_current(const Session& session);
  void load_templates(Session& session);
  void load_rules(Session& session, Kept& kept, RuleFile file);

  bool kept_for_run_;
  Kept templates_;
  Value templates_in_use_;  // the templates map handed to the session last time
  // The detection copy made last, while no pass has filled it (held, so that no other map can
  // take its place in memory).
  Value unfilled_copy_;
  Kept matching_;
  Kept casting_;
};

}  // namespace lorvane
