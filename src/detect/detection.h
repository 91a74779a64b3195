// Template detection: installs the detection that parse-file calls into a Session.
#pragma once

#include "core/session.h"

namespace lorvane {

// With `project_files_kept`, the templates and rules read at the session's first document serve
// every later one without looking at the files again (a folder run's workers).
void install_template_detection(Session& session, bool project_files_kept = false);

}  // namespace lorvane
