// The uniqueness rule of a target table: the columns that identify its rows, read from
// project_state.db_constraints_rules under the current section and then the table (names
// compare without regard to letter case).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"

namespace lorvane {

// The rule's column names (possibly none), or nothing when the table has no rule.
std::optional<std::vector<std::string>> table_uniqueness_rule(const Session& session,
                                                              std::string_view table);
// The same for a section given by name instead of the current one.
std::optional<std::vector<std::string>> table_uniqueness_rule(const Session& session,
                                                              std::string_view section,
                                                              std::string_view table);

// The rule's columns joined by single spaces, or "none" without a rule.
std::string describe_rule(const std::optional<std::vector<std::string>>& rule);

}  // namespace lorvane
