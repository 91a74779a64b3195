// Growth of repeated nodes and the fill scope. An opening tag that the section's grow rules name
// as a trigger appends a new instance of its node to `data` (creating missing ancestors first)
// and moves the fill scope to the block that received it; every further opening tag moves the
// scope one level up.
#pragma once

#include <string_view>

#include "core/session.h"

namespace lorvane {

// find-tag-for-growing: the node name (a word) whose trigger list holds the element name, or
// none, by a search of the rules. The scans ask GrowTriggers' table instead, which answers the
// same; this search serves where no table is built (a section that is not a word, detection's
// trigger test).
Value find_tag_for_growing(const Session& session, std::string_view element_name);

// The opening-tag hook of the real parse (section-appender, then the fill scope one level up),
// with the element's node already found: a word, or none when the element is no trigger.
void opening_tag_hook_for_node(Session& session, const Value& grow_node);

// grow-data-by-node-name: creates one instance and makes the path to it the fill scope; false
// when it makes none (not a node of the template, or the insertion position does not designate
// a block; the latter is reported once per node and file and leaves `data` as it was).
bool grow_data_by_node_name(Session& session, const Value& node_name);

// get-count-for-level
int get_count_for_level(Session& session, int level);

// path-to-latest-block-in-data: the block the fill scope designates (`data` itself for none).
Value path_to_latest_block_in_data(Session& session);

}  // namespace lorvane
