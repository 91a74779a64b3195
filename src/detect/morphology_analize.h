// Template detection for one file: which section and subsection of the project's templates the
// document fills best. Two scans: the first offers every value to every subsection whose rules
// know its chain, ranks the filled counts and selects the best; the second fills the selected
// subsection of the detection copy alone, so that the chains unknown to its section are
// collected.
#pragma once

#include "base/error.h"
#include "core/session.h"
#include "detect/detection_files.h"

namespace lorvane {

// Runs detection for parser-state/file-full-path and sets parser-state/section-name and
// sub-section-name. Returns nothing, or the error value "File-Not-Found". Leaves the dispatch
// in the detection mode; parse-file switches to the real parse afterwards. With `files`, the
// project files detection reads are kept there between documents.
MaybeError morphology_analize(Session& session, DetectionFiles* files = nullptr);

}  // namespace lorvane
