// parse-file: reads the XML file named by parser-state/file-full-path and fills `data` under
// the selected template and the rules.
#pragma once

#include "base/error.h"
#include "core/session.h"

namespace lorvane {

// Returns nothing, or the error value "File-Not-Found" (and the errors of a broken file).
// `display` is the /display refinement: the result is also shown in the main window.
MaybeError parse_file(Session& session, bool display = false);

}  // namespace lorvane
