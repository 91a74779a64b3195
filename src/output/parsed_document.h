// Whether a parse gave anything to deliver. An empty, whitespace-only, binary or truncated file,
// or one in which no rule matched, scans without error but leaves `data` as the template starts
// every document; written out it would be a row of NULLs or {"key": null} taken for a result.
#pragma once

#include "base/error.h"
#include "core/session.h"

namespace lorvane {

// True when parsing placed at least one value into session.data: it fills more slots than the
// selected template (session.data_pointer) leaves in a document in which nothing matched.
bool holds_parsed_values(const Session& session);

// Prints "[ERROR] data is empty or document not parsed" and gives the error value
// "Error-Data-Is-Empty", as every output step says of a document without values.
ErrorValue refuse_empty_document(Session& session);

}  // namespace lorvane
