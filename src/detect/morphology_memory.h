// The run's memories of detected templates: one keyed by file-name pattern, one by parent
// folder name. Both live in parser-state for the life of the program and are never saved;
// a later detection for the same key replaces its entry, nothing removes one.
#pragma once

#include "core/session.h"

namespace lorvane {

// Store the current section and subsection under the file's pattern / parent folder.
void remember_file_pattern_morphology_type(Session& session);
void remember_morpology_section_for_folder(Session& session);

// Look the file's pattern / parent folder up; when found, select the remembered section and
// subsection, print the hit and answer true.
bool check_if_file_pattern_name_have_know_morphology(Session& session);
bool restore_morpology_section_for_folder(Session& session);

// True when either memory applied (the pattern is tried first); prints which one did, or why
// neither did.
bool if_known_morphology(Session& session);

}  // namespace lorvane
