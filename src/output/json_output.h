// JSON conversion and delivery to the document store.
//
// Mapping: the root is an object; a scalar member of an object becomes a member; a list node
// (a node without scalar members) becomes an array, whose elements are its child nodes (value
// nodes as objects, list nodes as arrays, names not written); a value node that is a member of
// an object is left out. A name given twice keeps its first position and its last value.
#pragma once

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "core/session.h"
#include "output/text_sink.h"

namespace lorvane {

// transform-data-block-to-json-ready: the JSON value of `document` (which is not changed).
nlohmann::ordered_json transform_data_block_to_json_ready(const Value& document);

// The JSON text of `document`, written straight from the tree: byte for byte what
// transform_data_block_to_json_ready(document).dump(indent, ' ', false, replace) gives (indent
// -1: compact), without building that value.
std::string json_text(const Value& document, int indent);

// convert-data-to-JSON: leaves the indented JSON text (three spaces per level) in
// session.json_data. An empty document gives "{}" and the error "Error-Data-Is-Empty", so a
// caller that writes files writes nothing.
// With a sink the text goes into it piece by piece instead, and session.json_data stays empty.
MaybeError convert_data_to_json(Session& session, TextSink* sink = nullptr);

// send-json-to-nosql: posts the document, compact, to config.nosql_url (followed by the
// subsection name when config.append_subsection_name_to_nosql_url), with basic authentication
// when config.nosql_login is set. Nothing on 200, 201 or 202; otherwise the error whose text
// is the printed message. A server that cannot be reached gives the HTTP layer's error.
MaybeError send_json_to_nosql(Session& session);

// The document-store address of the current document.
std::string nosql_target_url(const Session& session);

}  // namespace lorvane
