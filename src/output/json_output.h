// JSON conversion and delivery to the document store.
#pragma once

#include "core/error.h"
#include "core/session.h"

namespace lorvane {

// convert-data-to-JSON: leaves the indented JSON text in session.json_data.
MaybeError convert_data_to_json(Session& session);
// send-json-to-nosql: posts the document to the configured store.
MaybeError send_json_to_nosql(Session& session);

}  // namespace lorvane
